// CSettingsDlg: the saver's settings dialog (name, description, the sound
// choice for a movie with sound, the product link and the support dialogs).
#pragma once
#include "framework/dialog.h"
#include "runtime/saver_data.h"
#include "static_link.h"

class CSettingsDlg : public CDialog {
 public:
  explicit CSettingsDlg(HWND parent = nullptr);
  ~CSettingsDlg() override;

  char m_linkText[256];
  char m_linkURL[256];
  int m_hasSound;
  char m_description[kDescriptionField + 1];
  char m_name[kDataSaverNameField + 1];
  int m_sound;  // "&Enable Sound": 1 on, 0 off
  CStaticLink m_link;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  void OnPaint() override;

  void OnHowToMake();
  void OnWarranty();
  void OnTroubleshooting();
};

// The settings mode: the dialog owned by parent (may be nullptr), filled from
// the data file; a changed sound choice is stored. parentNamed tells whether
// the command line named an owner at all: only a start that named none (an
// empty command line) goes on to the display settings after OK.
void RunSettings(HWND parent, BOOL parentNamed);
// Opens the display control panel on its screen saver page.
void OpenDisplaySettings();
