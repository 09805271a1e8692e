// Resource ids of the installer stub.
#pragma once
#define IDD_INSTALLING 103
#define IDD_INFORMATION 104
#define IDD_LICENCE 106
#define IDC_SAVER_TITLE 1001
#define IDC_LICENCE_TEXT 1009
