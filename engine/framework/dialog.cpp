// CDialog and the data exchange helpers.
#include "dialog.h"

#include "app.h"

void DDX_Text(CDataExchange* dx, int id, char* buf, int size) {
  if (size <= 0) return;
  if (dx->m_bSaveAndValidate) {
    // Emptied first, so a control id that does not exist leaves an empty string instead of the old
    // text.
    buf[0] = '\0';
    ::GetDlgItemTextA(dx->m_hDlg, id, buf, size);
  } else {
    ::SetDlgItemTextA(dx->m_hDlg, id, buf);
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->m_bSaveAndValidate) {
    value = ::IsDlgButtonChecked(dx->m_hDlg, id) == BST_CHECKED ? 1 : 0;
  } else {
    // The value 2 shows the third, indeterminate state, but reading it back gives 0, so it does
    // not survive a round trip.
    UINT state = value >= 0 && value <= 2 ? static_cast<UINT>(value) : BST_UNCHECKED;
    ::CheckDlgButton(dx->m_hDlg, id, state);
  }
}

CDialog::CDialog(UINT templateId, HWND parent) : m_templateId(templateId), m_hWndParent(parent) {}

CDialog::~CDialog() {}

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  // The object travels as the creation parameter and comes back in WM_INITDIALOG, where DialogProc
  // binds it. The call returns only after the dialog has ended, so an object on the stack lives
  // long enough.
  return ::DialogBoxParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_templateId), m_hWndParent,
                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::UpdateData(BOOL save) {
  if (!m_hWnd) return FALSE;
  CDataExchange dx(m_hWnd, save);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::EndDialog(INT_PTR result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // The controls are read before the dialog is told to end, so the caller finds the fields filled
  // when DoModal returns IDOK.
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
  // Accelerators carry 1 in the high word but a zero lp, so the second test admits them. Other
  // notifications from a control that happens to have one of these ids fall through.
  if (HIWORD(wp) == BN_CLICKED || lp == 0) {
    if (LOWORD(wp) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wp) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return CWnd::OnCommand(wp, lp);
}

// The template's dialog procedure: binds the object on WM_INITDIALOG; from
// then on the object's subclass sees every message first and this procedure
// only supplies the system's default (FALSE).
INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
  if (msg != WM_INITDIALOG) return FALSE;
  CDialog* dlg = reinterpret_cast<CDialog*>(lp);
  if (!dlg || !dlg->SubclassWindow(hwnd)) {
    ::EndDialog(hwnd, -1);
    return FALSE;
  }
  // The subclass was installed during this very message and so does not see it; the handler has to
  // be called directly.
  return dlg->OnInitDialog();
}
