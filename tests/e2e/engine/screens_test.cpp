// Full-screen start-up on a display with a second monitor (the harness's
// two-screen display): the black window that covers the other monitor, as
// the start-up makes it, built from the engine's own sources around a test
// application object.
#include "e2e.h"
#include "framework/wnd.h"
#include "runtime/saver_app.h"
#include "runtime/saver_wnd.h"

namespace {

CSaverApp theApp;

struct Monitors {
  std::vector<MONITORINFO> all;
  static BOOL CALLBACK Add(HMONITOR m, HDC, LPRECT, LPARAM self) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(m, &info)) reinterpret_cast<Monitors*>(self)->all.push_back(info);
    return TRUE;
  }
};

std::string RectText(const RECT& r) {
  char buf[64];
  wsprintfA(buf, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return buf;
}

}  // namespace

E2E_TEST(TheOtherMonitorGetsABlackWindow) {
  Monitors m;
  EnumDisplayMonitors(nullptr, nullptr, Monitors::Add, reinterpret_cast<LPARAM>(&m));
  E2E_REQUIRE_EQ(m.all.size(), 2u) << "the display must have two monitors";
  const MONITORINFO& other = m.all[0].dwFlags & MONITORINFOF_PRIMARY ? m.all[1] : m.all[0];
  E2E_REQUIRE(!(other.dwFlags & MONITORINFOF_PRIMARY));

  theApp.m_hInstance = GetModuleHandleA(nullptr);
  theApp.m_lpCmdLine = "/s";
  E2E_REQUIRE(theApp.InitInstance());
  E2E_REQUIRE(theApp.m_pMainWnd);
  E2E_REQUIRE_EQ(g_blankWindows.GetSize(), 1);
  HWND w = static_cast<CWnd*>(g_blankWindows[0])->m_hWnd;
  E2E_REQUIRE(IsWindow(w));
  RECT r = e2e::WindowRect(w);
  E2E_CHECK(EqualRect(&r, &other.rcMonitor)) << RectText(r) << ", monitor " << RectText(other.rcMonitor);
  E2E_EQ(e2e::ClassOf(w), g_blankWindowClass);
  E2E_CHECK(e2e::ClassOf(w) != e2e::ClassOf(theApp.m_pMainWnd->m_hWnd)) << "the saver window's own class";
  E2E_EQ(GetClassLongA(w, GCL_STYLE), 0ul);
  HCURSOR invisible = LoadCursorA(theApp.m_hInstance, MAKEINTRESOURCEA(130));
  E2E_REQUIRE(invisible);
  E2E_CHECK(reinterpret_cast<HCURSOR>(GetClassLongPtrA(w, GCLP_HCURSOR)) == invisible)
      << "not the invisible cursor 130";
  E2E_CHECK(reinterpret_cast<HBRUSH>(GetClassLongPtrA(w, GCLP_HBRBACKGROUND)) == GetStockObject(BLACK_BRUSH));
  E2E_CHECK(GetClassLongPtrA(w, GCLP_HICON) == 0);
  E2E_EQ(e2e::Text(w), "");
  E2E_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & (WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CHILD),
         static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
  E2E_CHECK(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  E2E_CHECK(GetParent(w) == nullptr);

  theApp.m_pMainWnd->DestroyWindow();
  theApp.m_pMainWnd = nullptr;
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  theApp.ExitInstance();
  E2E_EQ(g_blankWindows.GetSize(), 0);
  E2E_CHECK(!IsWindow(w)) << "the black window outlived the exit";
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
