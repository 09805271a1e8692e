// CWinApp, the accessor, and the program entry.
#include "app.h"

namespace {
CWinApp* s_app = nullptr;
AfxExitHook s_exitHook = nullptr;
}  // namespace

CWinApp::CWinApp()
    : m_hInstance(nullptr), m_lpCmdLine(""), m_nCmdShow(SW_SHOWNORMAL), m_pMainWnd(nullptr), m_exitCode(0) {
  // The latest object constructed is the one AfxGetApp returns. The destructor clears the pointer
  // only while it still names that object, so destroying an earlier one leaves a later one
  // reachable.
  s_app = this;
}

CWinApp::~CWinApp() {
  if (s_app == this) s_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_exitCode; }

int CWinApp::Run() {
  if (!m_pMainWnd) ::PostQuitMessage(0);
  MSG msg;
  // GetMessageA returns 0 for WM_QUIT but -1 on an error, so a plain nonzero test would keep
  // looping on the error.
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  if (msg.message == WM_QUIT) m_exitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

CWinApp* AfxGetApp() { return s_app; }

HINSTANCE AfxGetInstanceHandle() { return s_app && s_app->m_hInstance ? s_app->m_hInstance : ::GetModuleHandleA(nullptr); }

void AfxSetExitHook(AfxExitHook hook) { s_exitHook = hook; }

int AfxWinMain(HINSTANCE instance, const char* cmdLine, int cmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  app->m_hInstance = instance;
  app->m_lpCmdLine = cmdLine ? cmdLine : "";
  app->m_nCmdShow = cmdShow;
  int code = app->InitInstance() ? app->Run() : app->ExitInstance();
  if (s_exitHook) {
    // Clearing the hook before the call makes it run once per setting, and a hook that installs
    // another is not overwritten afterwards.
    AfxExitHook hook = s_exitHook;
    s_exitHook = nullptr;
    hook();
  }
  return code;
}

#ifndef MVLF_NO_WINMAIN
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
  return AfxWinMain(instance, cmdLine, cmdShow);
}
#endif
