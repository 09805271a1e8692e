// The three support dialogs reachable from the settings dialog.
#pragma once
#include "framework/dialog.h"
#include "static_link.h"

// Needs the Flash Player; links to its download page.
class CTroubleshootDlg : public CDialog {
 public:
  explicit CTroubleshootDlg(HWND parent = nullptr);
  ~CTroubleshootDlg() override;

 protected:
  BOOL OnInitDialog() override;
  CStaticLink m_link;
};

// The warranty text stored in the program ("TEXT" resource 100).
class CWarrantyDlg : public CDialog {
 public:
  explicit CWarrantyDlg(HWND parent = nullptr);
  ~CWarrantyDlg() override;

 protected:
  BOOL OnInitDialog() override;
};

// About the authoring product, with a link to its web page.
class COrderInfoDlg : public CDialog {
 public:
  explicit COrderInfoDlg(HWND parent = nullptr);
  ~COrderInfoDlg() override;

 protected:
  BOOL OnInitDialog() override;
  CStaticLink m_link;
};
