// CWinApp: the program's one application object and its start-up, message
// loop and exit.
//
// Use: derive a class, override InitInstance (and ExitInstance), and define
// exactly one static instance of it. The framework's WinMain then runs:
//   InitInstance() -> FALSE: ExitInstance(), end.
//                  -> TRUE:  Run(): the message loop until WM_QUIT (at once
//                            when no main window was set), then ExitInstance().
// WinMain returns what ExitInstance returns (by default the WM_QUIT code).
// AfxGetApp() reaches the object from anywhere. Destroying the main window
// (m_pMainWnd) posts WM_QUIT.
#pragma once
#include <windows.h>

class CWnd;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();

  HINSTANCE m_hInstance;
  const char* m_lpCmdLine;  // command line after the program name
  int m_nCmdShow;
  CWnd* m_pMainWnd;

 protected:
  int m_exitCode;  // wParam of WM_QUIT
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();

// Makes hosting ActiveX controls possible (initialises OLE on this thread,
// once); undone when the program ends. Returns FALSE when OLE is unavailable.
// Defined with the control container (ctrl_container.cpp).
BOOL AfxEnableControlContainer();

// Runs once after ExitInstance (the control container ends OLE with it).
typedef void (*AfxExitHook)();
void AfxSetExitHook(AfxExitHook hook);

// Body of the framework's WinMain; public so a test can drive an app object.
int AfxWinMain(HINSTANCE instance, const char* cmdLine, int cmdShow);
