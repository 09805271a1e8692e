// CSaverBaseWnd: the input watch, the exit rules and the password check.
#include "runtime/input_rules.h"
#include "runtime/saver_app.h"
#include "runtime/saver_wnd.h"
#include "win32/handles.h"
#include "win32/library.h"

POINT g_refPoint = {0, 0};
DWORD g_startTick = 0;
BOOL g_closeRequested = FALSE;
BOOL g_endedByInput = FALSE;
BOOL g_inPasswordCheck = FALSE;

CSaverBaseWnd::CSaverBaseWnd() {
  if (!InPreviewMode()) {
    BOOL old;
    ::SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &old, 0);
  }
}

// A window that goes without the close rules (its creation failed, or the
// system destroyed it) must not leave the system believing a saver runs.
CSaverBaseWnd::~CSaverBaseWnd() {
  if (!InPreviewMode()) {
    BOOL old;
    ::SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &old, 0);
  }
}

void CSaverBaseWnd::PostNcDestroy() { delete this; }

void CSaverBaseWnd::RequestClose(bool byInput) {
  g_closeRequested = TRUE;
  PostMessage(WM_CLOSE);
  if (byInput) g_endedByInput = TRUE;
}

LRESULT CSaverBaseWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  const bool preview = InPreviewMode();
  switch (msg) {
    case WM_CREATE:
      ::GetCursorPos(&g_refPoint);
      g_startTick = ::GetTickCount();
      g_endedByInput = preview ? TRUE : FALSE;
      break;
    case WM_DESTROY: {
      ::PostQuitMessage(0);
      // Not ended by the user (another window took over): restart the
      // system's idle count by setting the time-out again.
      UINT timeout = 0;
      if (!g_endedByInput && ::SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0))
        ::SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, timeout, nullptr, 0);
      break;
    }
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (!preview && !g_inPasswordCheck && LOWORD(wp) == 0) RequestClose(false);
      break;
    case WM_CLOSE:
      return OnClose(wp, lp);
    case WM_SETCURSOR:
      ::SetCursor(preview || g_inPasswordCheck ? ::LoadCursorA(nullptr, IDC_ARROW) : nullptr);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!preview && !g_inPasswordCheck) RequestClose(true);
      break;
    case WM_SYSCOMMAND:
      if (!preview && (wp == SC_SCREENSAVE || wp == SC_CLOSE)) return 0;
      break;
    case WM_MOUSEMOVE:
      if (!preview && !g_inPasswordCheck) {
        POINT now;
        if (::GetCursorPos(&now) && MovedPastThreshold(g_refPoint.x, g_refPoint.y, now.x, now.y))
          RequestClose(true);
      }
      break;
  }
  return CWnd::WindowProc(msg, wp, lp);
}

LRESULT CSaverBaseWnd::OnClose(WPARAM wp, LPARAM lp) {
  if (InPreviewMode()) return CWnd::WindowProc(WM_CLOSE, wp, lp);
  if (!g_closeRequested || g_inPasswordCheck) return 0;
  if (PastPasswordGrace(g_startTick, ::GetTickCount())) {
    // WM_SETCURSOR as over the client area: other hit codes would let the
    // default handling put the arrow back after the row above removed it.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, 0);
    g_inPasswordCheck = TRUE;
    SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), overClient);
    BOOL ok = VerifyPassword();
    g_inPasswordCheck = FALSE;
    SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), overClient);
    ::GetCursorPos(&g_refPoint);
    if (!ok) return 0;
  }
  BOOL old;
  ::SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &old, 0);
  // The object is gone once this returns: nothing may touch it afterwards.
  DestroyWindow();
  return 0;
}

BOOL CSaverBaseWnd::VerifyPassword() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) return TRUE;
  Library lib(LoadSystemLibrary("PASSWORD.CPL"));
  if (!lib.Ok()) return TRUE;
  typedef BOOL(WINAPI * VerifyFn)(HWND);
  VerifyFn verify = BindProc<VerifyFn>(lib.Get(), "VerifyScreenSavePwd");
  if (!verify) return TRUE;
  ::ShowCursor(TRUE);
  BOOL ok = verify(m_hWnd);
  ::ShowCursor(FALSE);
  return ok;
}
