// CSaverApp: the engine's application object (one static instance, reached
// with GetSaverApp()). Start-up picks the mode from the command line; the
// fields below carry the per-run options that the saver window reads from
// the data file, and m_previewWidth tells preview mode (non-zero) apart.
#pragma once
#include <windows.h>

#include "framework/app.h"
#include "framework/ptr_array.h"
#include "record.h"
#include "runtime/saver_data.h"

class CSaverApp : public CWinApp {
 public:
  CSaverApp();
  ~CSaverApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  // Settings mode: the settings dialog owned by parent (may be nullptr).
  // m_settingsParentNamed tells whether the command line named an owner at
  // all: it is FALSE only for an empty command line, the one case that hands
  // on to the display settings after OK (a handle of 0, as in /c:0, names an
  // owner that is no window).
  void RunSettings(HWND parent);
  BOOL m_settingsParentNamed;

  // The settings side's browser launch and folder lookup (see
  // settings/static_link.h and settings/saver_folder.h).
  BOOL OpenURL(const char* url, BOOL report);
  BOOL GetSaverFolder(char* out) const;
  BOOL GetDataFilePath(char* out) const;

  char m_movieLocation[kMaxPath + kMovieLocationField + 1];  // path or URL of the movie
  char m_movieKeys[kMovieKeysField + 1];  // keys that reach the movie in key mode 2
  int m_keyMode;
  int m_mouseEndsSaver;
  int m_previewWidth;  // non-zero: preview mode

 private:
  BOOL RunFullScreen();
  BOOL RunPreview(HWND parent);
  BOOL RunPassword(HWND parent);
};

inline CSaverApp* GetSaverApp() { return static_cast<CSaverApp*>(AfxGetApp()); }
inline bool InPreviewMode() { return GetSaverApp()->m_previewWidth != 0; }

// The black windows on the non-primary monitors (plain CWnd objects owned by
// the array) and the name of their window class.
extern const char* g_blankWindowClass;
extern CPtrArray g_blankWindows;

// Called by the system's monitor enumeration for each display monitor.
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
// GetMonitorInfoA, bound at run time (nullptr where the system lacks it);
// replaceable so the callback can be driven with a made-up monitor list.
typedef BOOL(WINAPI* GetMonitorInfoFn)(HMONITOR, LPMONITORINFO);
extern GetMonitorInfoFn g_getMonitorInfo;

