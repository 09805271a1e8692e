// Full-screen exit rules: keys by key mode, Escape and Alt keys, buttons,
// the mouse threshold, closes from elsewhere and loss of activation.
#include "e2e.h"
#include "saver_fixture.h"

namespace {

saver::Installed InstallWith(const saver::Options& o) {
  saver::UseStandInControl();
  return saver::Install("Input Rules", o, saver::MovieHeader(640, 480));
}

bool Logged(const std::string& line) {
  for (const std::string& l : saver::ReadLog())
    if (l == line) return true;
  return false;
}

}  // namespace

E2E_TEST(KeyModeZeroEveryKeyEnds) {
  saver::Installed in = InstallWith(saver::Options());
  for (UINT vk : {UINT(VK_LEFT), UINT('A'), UINT(VK_F1)}) {
    saver::ClearLog();
    saver::Running s = saver::StartFullScreen(in);
    s.Key(s.control, vk);
    E2E_CHECK(s.Ends()) << "vk " << vk;
    E2E_CHECK(saver::LogLines("key ").empty()) << "vk " << vk << " reached the movie";
  }
}

E2E_TEST(KeyModeOneKeepsNonCharacterKeysForTheMovie) {
  saver::Options o;
  o.keyMode = 1;
  saver::Installed in = InstallWith(o);
  saver::Running s = saver::StartFullScreen(in);
  for (UINT vk : {UINT(VK_LEFT), UINT(VK_SPACE), UINT(VK_RETURN), UINT(VK_F1)}) s.Key(s.control, vk);
  E2E_CHECK(s.StillRunning());
  E2E_CHECK(Logged("key 37") && Logged("key 32") && Logged("key 13") && Logged("key 112"));
  s.Key(s.control, '7');
  E2E_CHECK(s.Ends()) << "a digit must end the saver";
  E2E_CHECK(!Logged("key 55"));

  saver::ClearLog();
  saver::Running t = saver::StartFullScreen(in);
  t.Key(t.control, VK_ESCAPE);
  E2E_CHECK(t.Ends()) << "Escape must end the saver";
}

E2E_TEST(KeyModeTwoAlsoKeepsTheListedKeys) {
  saver::Options o;
  o.keyMode = 2;
  o.movieKeys = "AB";
  saver::Installed in = InstallWith(o);
  saver::Running s = saver::StartFullScreen(in);
  for (UINT vk : {UINT('A'), UINT('B'), UINT(VK_LEFT)}) s.Key(s.control, vk);
  E2E_CHECK(s.StillRunning());
  E2E_CHECK(Logged("key 65") && Logged("key 66") && Logged("key 37"));
  s.Key(s.control, 'C');
  E2E_CHECK(s.Ends()) << "C is not listed";
}

E2E_TEST(AltF4EndsAndCloseCommandsAreDropped) {
  saver::Options o;
  o.keyMode = 1;
  saver::Installed in = InstallWith(o);
  saver::Running s = saver::StartFullScreen(in);
  s.Send(s.window, WM_SYSCOMMAND, SC_CLOSE);
  s.Send(s.window, WM_SYSCOMMAND, SC_SCREENSAVE);
  E2E_CHECK(s.StillRunning()) << "SC_CLOSE and SC_SCREENSAVE must be dropped";
  // Real keys: the control has the keyboard focus.
  e2e::SendKeyCombo(s.window, VK_MENU, VK_F4);
  E2E_CHECK(s.Ends()) << "Alt+F4 must end the saver";
}

E2E_TEST(ForeignCloseIsIgnoredWithoutActivity) {
  saver::Installed in = InstallWith(saver::Options());
  saver::Running s = saver::StartFullScreen(in);
  PostMessageA(s.window, WM_CLOSE, 0, 0);
  s.Send(s.window, WM_CLOSE);
  E2E_CHECK(s.StillRunning());
  s.Key(s.window, 'Q');
  E2E_CHECK(s.Ends());
}

E2E_TEST(ButtonsOnTheMovieAndOnTheBlackArea) {
  saver::Installed in = InstallWith(saver::Options());
  saver::Running s = saver::StartFullScreen(in);
  s.Send(s.control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  s.Send(s.control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  s.Send(s.control, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(20, 20));
  E2E_CHECK(s.StillRunning()) << "buttons on the movie must not end the saver";
  E2E_CHECK(!Logged("rbutton")) << "the right button must never reach the movie";
  E2E_CHECK(Logged("lbutton"));
  s.Send(s.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  E2E_CHECK(s.Ends()) << "a click on the black area must end the saver";
}

E2E_TEST(MouseThresholdFiftyKeepsFiftyOneEnds) {
  saver::Options o;
  o.mouseEndsSaver = 1;
  saver::Installed in = InstallWith(o);
  // One run per direction: 50 in x and y stays, then 51 in one of them ends.
  POINT last[] = {{451, 350}, {450, 351}};
  for (POINT end : last) {
    saver::ClearLog();
    SetCursorPos(400, 300);
    saver::Running s = saver::StartFullScreen(in);
    SetCursorPos(450, 350);
    s.Send(s.window, WM_MOUSEMOVE);
    s.Send(s.control, WM_MOUSEMOVE);
    E2E_CHECK(s.StillRunning()) << "50 pixels must not end the saver";
    E2E_CHECK(saver::LogLines("mousemove").empty()) << "moves must not reach the movie";
    SetCursorPos(end.x, end.y);
    s.Send(s.window, WM_MOUSEMOVE);
    E2E_CHECK(s.Ends()) << "51 pixels to (" << end.x << "," << end.y << ") must end the saver";
  }
}

E2E_TEST(MouseOverTheMovieGoesToTheMovie) {
  saver::Installed in = InstallWith(saver::Options());  // mouseEndsSaver 0
  RECT work;
  E2E_REQUIRE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  POINT middle = {(work.right - work.left) / 2, (work.bottom - work.top) / 2};
  // Near the middle, so the engine's own move there stays within the threshold.
  SetCursorPos(middle.x + 30, middle.y - 30);
  saver::Running s = saver::StartFullScreen(in);
  POINT now;
  E2E_CHECK(e2e::WaitFor([&] { return GetCursorPos(&now) && now.x == middle.x && now.y == middle.y; }, 3000))
      << "the cursor was not put in the middle of the work area";
  e2e::MoveMouseTo(900, 700);
  E2E_CHECK(e2e::WaitFor([] { return !saver::LogLines("mousemove").empty(); }, 3000));
  E2E_CHECK(s.StillRunning()) << "moving within the movie must not end the saver";
  e2e::MoveMouseTo(1000, 384);
  E2E_CHECK(s.Ends()) << "moving onto the black area beyond the threshold must end the saver";
}

E2E_TEST(LosingActivationEnds) {
  saver::Installed in = InstallWith(saver::Options());
  saver::Running s = saver::StartFullScreen(in);
  saver::HostWindow other(100, 100, 200, 150);
  other.Activate();
  E2E_CHECK(s.Ends()) << "another window taking the activation must end the saver";
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
