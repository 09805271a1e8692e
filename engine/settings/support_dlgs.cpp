#include "support_dlgs.h"

#include <string.h>

#include "build_settings.h"
#include "framework/app.h"
#include "settings_ids.h"
#include "win32/handles.h"

CTroubleshootDlg::CTroubleshootDlg(HWND parent) : CDialog(IDD_TROUBLESHOOT, parent) {}
CTroubleshootDlg::~CTroubleshootDlg() {}

BOOL CTroubleshootDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_link.SubclassLink(m_hWnd, IDC_LINK, kFlashPlayerURL, kFlashPlayerURL);
  return TRUE;
}

CWarrantyDlg::CWarrantyDlg(HWND parent) : CDialog(IDD_WARRANTY, parent) {}
CWarrantyDlg::~CWarrantyDlg() {}

BOOL CWarrantyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HINSTANCE module = AfxGetInstanceHandle();
  HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(IDR_WARRANTY_TEXT), "TEXT");
  HGLOBAL loaded = res ? ::LoadResource(module, res) : nullptr;
  const char* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
  if (data) {
    // The resource is not NUL-terminated: show exactly its stored length.
    DWORD size = ::SizeofResource(module, res);
    HeapBuffer block(size + 1);
    if (char* text = block.As<char>()) {
      memcpy(text, data, size);
      text[size] = '\0';
      ::SetDlgItemTextA(m_hWnd, IDC_WARRANTY_TEXT, text);
    }
  }
  return TRUE;
}

COrderInfoDlg::COrderInfoDlg(HWND parent) : CDialog(IDD_ORDERINFO, parent) {}
COrderInfoDlg::~COrderInfoDlg() {}

BOOL COrderInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_link.SubclassLink(m_hWnd, IDC_LINK, kProductLinkText, kProductLinkURL);
  return TRUE;
}
