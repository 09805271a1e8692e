// Start-up pieces driven in process, built from the engine's own sources
// around a test application object: black windows on the non-primary
// monitors from the enumeration callback with a made-up monitor list (the
// test display has one monitor), the real enumeration of that one monitor,
// their removal at exit; and the saver window's running flag.
#include "e2e.h"
#include "framework/wnd.h"
#include "runtime/saver_app.h"
#include "runtime/saver_wnd.h"

namespace {

CSaverApp theApp;

struct FakeMonitor {
  UINT_PTR handle;
  bool readable;
  RECT rect;
  DWORD flags;
};
const FakeMonitor kMonitors[] = {
    {1, true, {0, 0, 1024, 768}, MONITORINFOF_PRIMARY},
    {2, true, {1024, 0, 1824, 600}, 0},
    {3, false, {0, 0, 0, 0}, 0},  // information cannot be read
    {4, true, {-640, -480, 0, 0}, 0},
};

BOOL WINAPI FakeGetMonitorInfo(HMONITOR m, LPMONITORINFO info) {
  for (const FakeMonitor& f : kMonitors)
    if (reinterpret_cast<UINT_PTR>(m) == f.handle) {
      if (!f.readable || info->cbSize < sizeof(MONITORINFO)) return FALSE;
      info->rcMonitor = f.rect;
      info->rcWork = f.rect;
      info->dwFlags = f.flags;
      return TRUE;
    }
  return FALSE;
}

void UseBlankClass() {
  if (!g_blankWindowClass)
    g_blankWindowClass = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr);
  E2E_REQUIRE(g_blankWindowClass);
}

}  // namespace

E2E_TEST(EveryNonPrimaryMonitorGetsABlackWindow) {
  UseBlankClass();
  g_getMonitorInfo = FakeGetMonitorInfo;
  for (const FakeMonitor& f : kMonitors)
    E2E_CHECK(MonitorEnumProc(reinterpret_cast<HMONITOR>(f.handle), nullptr, nullptr, 0)) << "monitor " << f.handle;
  E2E_REQUIRE_EQ(g_blankWindows.GetSize(), 2);
  const RECT want[] = {kMonitors[1].rect, kMonitors[3].rect};
  HWND made[2];
  for (int i = 0; i < 2; ++i) {
    CWnd* w = static_cast<CWnd*>(g_blankWindows[i]);
    made[i] = w->m_hWnd;
    E2E_REQUIRE(IsWindow(made[i]));
    RECT r = e2e::WindowRect(made[i]);
    E2E_CHECK(EqualRect(&r, &want[i])) << e2e::Describe(made[i]);
    E2E_EQ(e2e::ClassOf(made[i]), g_blankWindowClass);
    E2E_EQ(e2e::Text(made[i]), "");
    E2E_EQ(static_cast<DWORD>(GetWindowLongA(made[i], GWL_STYLE)) & (WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN),
           static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    E2E_CHECK(GetWindowLongA(made[i], GWL_EXSTYLE) & WS_EX_TOPMOST);
    E2E_CHECK(GetParent(made[i]) == nullptr);
  }
  theApp.ExitInstance();
  E2E_EQ(g_blankWindows.GetSize(), 0);
  E2E_CHECK(!IsWindow(made[0]) && !IsWindow(made[1])) << "black windows left at exit";
}

E2E_TEST(OneMonitorGetsNoBlackWindow) {
  UseBlankClass();
  g_getMonitorInfo = GetMonitorInfoA;
  HDC screen = GetDC(nullptr);
  EnumDisplayMonitors(screen, nullptr, MonitorEnumProc, 0);
  ReleaseDC(nullptr, screen);
  E2E_EQ(g_blankWindows.GetSize(), 0);
}

E2E_TEST(SaverWindowGoneOtherwiseClearsTheRunningFlag) {
  BOOL running = FALSE;
  CSaverWnd* w = new CSaverWnd;
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  E2E_CHECK(running) << "constructing the full-screen window tells the system a saver runs";
  E2E_REQUIRE(w->CreateFullScreen());
  // Destroyed without the close rules, as the system may do: the object
  // deletes itself and the flag goes with it.
  DestroyWindow(w->m_hWnd);
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  E2E_CHECK(!running);
  MSG m;
  PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

E2E_TEST(CursorOverTheSaverWindow) {
  CSaverWnd* w = new CSaverWnd;
  E2E_REQUIRE(w->CreateFullScreen());
  HWND h = w->m_hWnd;
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  const LPARAM overClient = MAKELPARAM(HTCLIENT, 0);
  SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  E2E_CHECK(GetCursor() == nullptr) << "full screen shows no cursor";
  g_inPasswordCheck = TRUE;
  SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), overClient);
  E2E_CHECK(GetCursor() == arrow) << "the arrow shows while the password is asked for";
  g_inPasswordCheck = FALSE;
  SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), overClient);
  E2E_CHECK(GetCursor() == nullptr) << "and goes again afterwards";
  DestroyWindow(h);
  MSG m;
  PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
