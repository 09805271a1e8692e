// Preview mode: a child of the given window, laid out inside it, never
// ended by input; and preview handles that name no window.
#include "e2e.h"
#include "saver_fixture.h"

// Starts the engine as a preview ("/p HWND") in host and waits for its window.
static bool StartPreview(const saver::Installed& in, saver::HostWindow& host, saver::Running* s) {
  char args[32];
  wsprintfA(args, "/p %u", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(host.hwnd())));
  s->process = e2e::Start(in.engine, args);
  return e2e::WaitFor([&] { return (s->window = GetWindow(host.hwnd(), GW_CHILD)) != nullptr; }, 10000);
}

E2E_TEST(PreviewFillsItsParentAndIgnoresInput) {
  saver::UseStandInControl();
  saver::Installed in = saver::Install("Preview Saver", saver::Options(), saver::MovieHeader(640, 480));
  saver::HostWindow host(200, 150, 152, 112);
  E2E_REQUIRE(host.hwnd());
  saver::Running s;
  E2E_REQUIRE(StartPreview(in, host, &s)) << e2e::DescribeScreen();
  DWORD pid = 0;
  GetWindowThreadProcessId(s.window, &pid);
  E2E_EQ(pid, s.process.Id());
  RECT hostClient = e2e::ClientRectOnScreen(host.hwnd());
  RECT child = e2e::WindowRect(s.window);
  E2E_EQ(child.left, hostClient.left);
  E2E_EQ(child.top, hostClient.top);
  E2E_EQ(child.right, hostClient.right);
  E2E_EQ(child.bottom, hostClient.bottom);
  E2E_CHECK(GetWindowLongA(s.window, GWL_STYLE) & WS_CHILD);

  s.control = saver::WaitControl(s.window, 10000);
  E2E_REQUIRE(s.control) << e2e::Describe(host.hwnd());
  RECT c = e2e::WindowRect(s.control);
  // The shipped options in a 152 x 112 preview: (10, 1) to (142, 111).
  E2E_EQ(c.left - child.left, 10);
  E2E_EQ(c.top - child.top, 1);
  E2E_EQ(c.right - child.left, 142);
  E2E_EQ(c.bottom - child.top, 111);
  E2E_CHECK(e2e::WaitFor([] { return saver::LogLines("put ").size() == 3; }, 5000));

  // Nothing that ends a full-screen saver ends the preview.
  s.Key(s.control, 'A');
  s.Key(s.window, VK_ESCAPE);
  s.SysKey(s.control, VK_F4);
  s.Send(s.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  s.Send(s.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(2, 2));
  SetCursorPos(0, 0);
  s.Send(s.window, WM_MOUSEMOVE);
  SetCursorPos(1000, 700);
  s.Send(s.window, WM_MOUSEMOVE);
  s.Send(s.window, WM_ACTIVATE, WA_INACTIVE);
  s.Send(s.window, WM_ACTIVATEAPP, FALSE);
  E2E_CHECK(s.StillRunning()) << "input ended the preview";

  // The system ends a preview by destroying its parent.
  PostMessageA(host.hwnd(), WM_CLOSE, 0, 0);
  E2E_CHECK(s.Ends()) << "the preview must end with its parent";
}

E2E_TEST(PreviewShowsScaleModeZeroFittedAtEightyFivePercent) {
  saver::UseStandInControl();
  saver::Options o;
  o.scaleMode = 0;
  o.sizePercent = 100;
  o.loopMovie = 0;
  o.movieWidth = 0;
  o.movieHeight = 0;
  saver::Installed in = saver::Install("Preview Own Size", o, saver::MovieHeader(640, 480));
  saver::HostWindow host(300, 200, 152, 112);
  E2E_REQUIRE(host.hwnd());
  saver::Running s;
  E2E_REQUIRE(StartPreview(in, host, &s)) << e2e::DescribeScreen();
  s.control = saver::WaitControl(s.window, 10000);
  E2E_REQUIRE(s.control) << e2e::Describe(host.hwnd());
  // As scale mode 1 at 85 percent: w = 85 * (112 * 640 / 480) / 100 = 126,
  // h = 85 * 112 / 100 = 95, centred: (13, 8) to (139, 104).
  RECT child = e2e::WindowRect(s.window);
  RECT c = e2e::WindowRect(s.control);
  E2E_EQ(c.left - child.left, 13);
  E2E_EQ(c.top - child.top, 8);
  E2E_EQ(c.right - child.left, 139);
  E2E_EQ(c.bottom - child.top, 104);
  E2E_CHECK(e2e::WaitFor([] { return saver::LogLines("put ").size() == 3; }, 5000));
  std::vector<std::string> puts = saver::LogLines("put ");
  E2E_REQUIRE_EQ(puts.size(), 3u);
  E2E_EQ(puts[1], "put 120 i4 2");
  E2E_EQ(puts[2], "put 106 bool 0");
  PostMessageA(host.hwnd(), WM_CLOSE, 0, 0);
  E2E_CHECK(s.Ends()) << "the preview must end with its parent";
}

E2E_TEST(PreviewWithoutAParentWindowEndsAtOnce) {
  saver::Installed in = saver::Install("Preview Saver", saver::Options(), saver::MovieHeader(640, 480));
  for (const char* args : {"/p 0", "/p:123456", "/l"}) {
    e2e::Process p = e2e::Start(in.engine, args);
    E2E_CHECK(p.Wait(5000)) << args;
    E2E_EQ(p.ExitCode(), 0u) << args;
    BOOL running = TRUE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    E2E_CHECK(!running) << args << " left the system believing a saver runs";
  }
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
