// The cursor when mouse movement ends the saver, on Windows 98 with a
// password: hidden while the saver runs, shown for the password check, and
// back as it was when the saver ends; and the mouse measured afresh from
// where the cursor was when a refused password check closed. A test-only
// PASSWORD.CPL reads the engine's cursor from inside its process.
#include "e2e.h"
#include "saver_fixture.h"

namespace {

const char kName[] = "Cursor Check";
const std::string kKey = "Software\\Moonvale Tests\\Cursor Probe";

DWORD Probe(const char* value) { return e2e::ReadReg(HKEY_CURRENT_USER, kKey, value).AsDword(); }
int SignedProbe(const char* value) { return static_cast<int>(Probe(value)); }

// The cursor of the foreground window's thread, as the system shows it.
bool CursorShowing() {
  CURSORINFO info = {};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

saver::Installed Prepare(int mouseEndsSaver) {
  saver::UseStandInControl();
  saver::Options o;
  o.mouseEndsSaver = mouseEndsSaver;
  saver::Installed in = saver::Install(kName, o, saver::MovieHeader(640, 480));
  E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/e2e/engine/probe/PASSWORD.CPL"),
                              e2e::WindowsDir() + "\\system32\\PASSWORD.CPL"));
  saver::SetWindows98(std::string(kName) + ".scr");
  e2e::DeleteRegTree(HKEY_CURRENT_USER, kKey);
  E2E_REQUIRE(e2e::WriteRegDword(HKEY_CURRENT_USER, kKey, "Answer", 0));
  return in;
}

// Moves the cursor and lets the saver window see it move.
void MoveTo(saver::Running& s, int x, int y) {
  SetCursorPos(x, y);
  s.Send(s.window, WM_MOUSEMOVE);
}

}  // namespace

E2E_TEST(CursorStaysWhenTheMouseDoesNotEndTheSaver) {
  saver::Installed in = Prepare(0);
  saver::Running s = saver::StartFullScreen(in);
  E2E_REQUIRE(e2e::WaitFor([&] { return GetForegroundWindow() == s.window; }, 3000));
  E2E_CHECK(CursorShowing()) << "the cursor was hidden although the mouse does not end the saver";
  s.Key(s.window, 'Q');
  E2E_CHECK(s.Ends());
}

E2E_TEST(CursorAndReferencePointAroundARefusedPassword) {
  saver::Installed in = Prepare(1);
  SetCursorPos(400, 300);
  saver::Running s = saver::StartFullScreen(in);
  DWORD started = GetTickCount();
  E2E_REQUIRE(e2e::WaitFor([&] { return GetForegroundWindow() == s.window; }, 3000));
  E2E_CHECK(e2e::WaitFor([] { return !CursorShowing(); }, 3000)) << "the cursor shows while the saver runs";
  e2e::WaitFor([&] { return GetTickCount() - started > 15700; }, 20000);

  // 100 pixels from where the saver started: the password is asked for, and
  // refused. (The system's own move message and the one sent here may each
  // have queued a close; each is judged, so there may be two checks.)
  MoveTo(s, 500, 300);
  E2E_REQUIRE(e2e::WaitFor([] { return Probe("Calls") >= 1; }, 5000)) << "the password check was not called";
  E2E_CHECK(s.StillRunning()) << "a refused password must keep the saver running";
  const DWORD calls = Probe("Calls");
  E2E_CHECK(SignedProbe("DuringCheck") >= 0) << "the cursor is hidden during the password check";
  E2E_EQ(Probe("Arrow"), 1u);
  E2E_CHECK(!CursorShowing()) << "the cursor shows again after the password check";

  // Measured from where the check left the cursor, 30 pixels are not enough
  // (130 from the start would have been).
  MoveTo(s, 530, 300);
  E2E_CHECK(s.StillRunning());
  E2E_EQ(Probe("Calls"), calls) << "the movement was measured from the old reference point";

  // 51 from there asks again; accepted, the saver ends.
  E2E_REQUIRE(e2e::WriteRegDword(HKEY_CURRENT_USER, kKey, "Answer", 1));
  MoveTo(s, 551, 300);
  E2E_CHECK(s.Ends()) << "51 pixels from the new reference point must end the saver";
  E2E_CHECK(Probe("Calls") > calls);
  // Hidden once and shown once: as it was before the saver hid it.
  E2E_EQ(SignedProbe("AtExit"), SignedProbe("DuringCheck"));
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
