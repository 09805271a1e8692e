// The settings mode: RunSettings, the settings dialog and the hand-off to
// the display control panel.
#include "settings_dlg.h"

#include "banner.h"
#include "build_settings.h"
#include "framework/app.h"
#include "record.h"
#include "saver_data_win32.h"
#include "saver_folder.h"
#include "settings_ids.h"
#include "sound_value.h"
#include "support_dlgs.h"
#include "text_format.h"
#include "win32/handles.h"
#include "win32/text.h"

CSettingsDlg::CSettingsDlg(HWND parent) : CDialog(IDD_SETTINGS, parent), m_hasSound(0), m_sound(0) {
  m_linkText[0] = '\0';
  m_linkURL[0] = '\0';
  m_description[0] = '\0';
  m_name[0] = '\0';
}

CSettingsDlg::~CSettingsDlg() {}

void CSettingsDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_DESCRIPTION, m_description, sizeof m_description);
  DDX_Text(dx, IDC_SAVER_NAME, m_name, sizeof m_name);
  DDX_Check(dx, IDC_ENABLE_SOUND, m_sound);
}

BOOL CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  char format[64];
  if (!::LoadStringA(AfxGetInstanceHandle(), IDS_SETTINGS_CAPTION, format, sizeof format))
    format[0] = '\0';
  char caption[sizeof m_name + sizeof format];
  FormatString1(caption, sizeof caption, format, m_name);
  SetWindowText(caption);

  StrCopy(m_linkText, sizeof m_linkText, kProductLinkText);
  StrCopy(m_linkURL, sizeof m_linkURL, kProductLinkURL);
  if (m_linkText[0]) {
    ::ShowWindow(GetDlgItem(IDC_LINK), SW_SHOW);
    m_link.SubclassLink(m_hWnd, IDC_LINK, m_linkText, m_linkURL);
  }

  if (m_hasSound) ::ShowWindow(GetDlgItem(IDC_ENABLE_SOUND), SW_SHOW);
  return TRUE;
}

BOOL CSettingsDlg::OnCommand(WPARAM wp, LPARAM lp) {
  if (HIWORD(wp) == BN_CLICKED) {
    switch (LOWORD(wp)) {
      case IDC_HOW_TO_MAKE: OnHowToMake(); return TRUE;
      case IDC_WARRANTY: OnWarranty(); return TRUE;
      case IDC_TROUBLESHOOTING: OnTroubleshooting(); return TRUE;
    }
  }
  return CDialog::OnCommand(wp, lp);
}

void CSettingsDlg::OnPaint() {
  PaintDC paint(m_hWnd);
  HDC dc = paint.Get();
  // The banner is kept scrambled and recovered on every paint.
  char text[kBannerText.size + 1];
  banner::UnscrambleInto(kBannerText.bytes, kBannerText.size, kBannerAddend, text, sizeof text);
  RECT r;
  GetClientRect(&r);
  COLORREF oldBack = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::DrawTextA(dc, text, -1, &r, DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
}

void CSettingsDlg::OnHowToMake() {
  COrderInfoDlg dlg;
  dlg.DoModal();
}

void CSettingsDlg::OnWarranty() {
  CWarrantyDlg dlg;
  dlg.DoModal();
}

void CSettingsDlg::OnTroubleshooting() {
  CTroubleshootDlg dlg;
  dlg.DoModal();
}

void OpenDisplaySettings() { ::WinExec("control.exe desk.cpl,@0,1", SW_SHOWNORMAL); }

void RunSettings(HWND parent, BOOL parentNamed) {
  CSettingsDlg dlg(parent);
  char path[kMaxPath];
  if (!GetDataFilePath(path)) return;
  static SaverHeader header;
  static SaverText text;
  if (!ReadSaverDataFile(path, &header, &text)) return;
  dlg.m_hasSound = header.hasSound;
  StrCopy(dlg.m_name, sizeof dlg.m_name, text.saverName);
  StrCopy(dlg.m_description, sizeof dlg.m_description, text.descriptionText);
  if (dlg.m_hasSound) {
    dlg.m_sound = 1;
    DWORD stored;
    if (ReadSoundValue(dlg.m_name, &stored)) dlg.m_sound = static_cast<int>(stored);
  }

  if (dlg.DoModal() != IDOK) return;
  if (dlg.m_hasSound) WriteSoundValue(text.saverName, dlg.m_sound ? 1 : 0);
  // Only a start that named no parent at all (an empty command line) hands
  // over to the control panel; "/c:0" names one even though its handle is 0.
  if (!parent && !parentNamed) OpenDisplaySettings();
}
