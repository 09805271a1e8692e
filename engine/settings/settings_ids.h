// Resource and control ids of the settings and support dialogs (shared by
// settings.rc and the dialog code).
#pragma once

#define IDD_SETTINGS 2003
#define IDD_TROUBLESHOOT 131
#define IDD_WARRANTY 105
#define IDD_ORDERINFO 104
#define IDS_SETTINGS_CAPTION 20
#define IDR_WARRANTY_TEXT 100
#define IDI_SAVER 128

#define IDC_WARRANTY 5
#define IDC_SAVER_NAME 1000
#define IDC_DESCRIPTION 1001
#define IDC_HOW_TO_MAKE 1002
#define IDC_ENABLE_SOUND 1003
#define IDC_TROUBLESHOOTING 1004
#define IDC_WARRANTY_TEXT 1007
#define IDC_LINK 1090
