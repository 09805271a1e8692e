// CDialog: a modal dialog built from a numbered dialog template, with data
// exchange between its controls and the object's fields.
//
// Use:
//   class CMyDlg : public CDialog {
//    public:
//     CMyDlg(HWND parent) : CDialog(2003, parent) {}
//     char m_name[256] = "";
//     int m_sound = 0;
//    protected:
//     void DoDataExchange(CDataExchange* dx) override {
//       DDX_Text(dx, 1000, m_name, sizeof m_name);
//       DDX_Check(dx, 1003, m_sound);
//     }
//     BOOL OnInitDialog() override { CDialog::OnInitDialog(); /* ... */ return TRUE; }
//     BOOL OnCommand(WPARAM wp, LPARAM lp) override {
//       if (LOWORD(wp) == 1002) { OnHowToMake(); return TRUE; }
//       return CDialog::OnCommand(wp, lp);
//     }
//   };
//   CMyDlg dlg(parent); if (dlg.DoModal() == IDOK) ...
//
// DoModal runs the dialog with the template from the program's resources and
// returns IDOK, IDCANCEL (or EndDialog's value), -1 when it cannot be shown.
// The dialog window is subclassed by the object from WM_INITDIALOG on, so the
// message map (OnWndMsg) and reflection work as for any CWnd; default
// handling is the system's dialog procedure. OnInitDialog loads the controls
// (UpdateData(FALSE)); IDOK runs OnOK (UpdateData(TRUE), then EndDialog(IDOK)),
// IDCANCEL runs OnCancel (EndDialog(IDCANCEL)).
#pragma once
#include "wnd.h"

class CDataExchange {
 public:
  CDataExchange(HWND dialog, BOOL save) : m_bSaveAndValidate(save), m_hDlg(dialog) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to fields; FALSE: fields to controls
  HWND m_hDlg;
};

// Text of control id <-> buf (size bytes with its NUL; longer text is cut).
void DDX_Text(CDataExchange* dx, int id, char* buf, int size);
// Check state of button id <-> value. A value outside 0 to 2 shows unchecked;
// reading back gives 1 for checked and 0 otherwise.
void DDX_Check(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, HWND parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  BOOL UpdateData(BOOL save = TRUE);
  void EndDialog(INT_PTR result);

 protected:
  virtual void DoDataExchange(CDataExchange*) {}
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;

  UINT m_templateId;
  HWND m_hWndParent;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};
