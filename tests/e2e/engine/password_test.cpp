// The password check after the 15-second grace: Windows 98 asks the stand-in
// PASSWORD.CPL, the NT platform never does. The grace is real time, so each
// program waits it out once. MVLF_PLATFORM (the test's argument) picks the
// platform: "win98" or "nt".
#include <string.h>

#include "e2e.h"
#include "saver_fixture.h"

namespace {

const char kName[] = "Password Check";
const std::string kKey = "Software\\Moonvale Tests\\Password";
bool g_win98 = true;

DWORD Calls() { return e2e::ReadReg(HKEY_CURRENT_USER, kKey, "Calls").AsDword(); }

saver::Installed Prepare() {
  saver::UseStandInControl();
  saver::Installed in = saver::Install(kName, saver::Options(), saver::MovieHeader(640, 480));
  E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/standins/password/PASSWORD.CPL"),
                              e2e::WindowsDir() + "\\system32\\PASSWORD.CPL"));
  if (g_win98) saver::SetWindows98(std::string(kName) + ".scr");
  e2e::DeleteRegTree(HKEY_CURRENT_USER, kKey);
  E2E_REQUIRE(e2e::WriteRegDword(HKEY_CURRENT_USER, kKey, "Answer", 0));
  return in;
}

// Waits until more than the grace period has passed since the window was seen
// (and so since it was created).
void WaitOutTheGrace(DWORD seen) {
  e2e::WaitFor([&] { return GetTickCount() - seen > 15700; }, 20000);
}

}  // namespace

E2E_TEST(InputWithinTheGraceEndsWithoutACheck) {
  saver::Installed in = Prepare();
  saver::Running s = saver::StartFullScreen(in);
  s.Key(s.control, 'A');
  E2E_CHECK(s.Ends());
  E2E_EQ(Calls(), 0u);
}

E2E_TEST(InputAfterTheGraceAsksOnWindows98Only) {
  saver::Installed in = Prepare();
  saver::Running s = saver::StartFullScreen(in);
  WaitOutTheGrace(GetTickCount());
  s.Key(s.control, 'A');
  if (!g_win98) {
    E2E_CHECK(s.Ends());
    E2E_EQ(Calls(), 0u);
    return;
  }
  E2E_CHECK(e2e::WaitFor([] { return Calls() == 1; }, 5000)) << "the password check was not called";
  E2E_CHECK(s.StillRunning()) << "a refused password must keep the saver running";
  std::string cls = e2e::ReadReg(HKEY_CURRENT_USER, kKey, "Window").AsString();
  E2E_EQ(cls, e2e::ClassOf(s.window));
  E2E_REQUIRE(e2e::WriteRegDword(HKEY_CURRENT_USER, kKey, "Answer", 1));
  s.Key(s.window, 'B');
  E2E_CHECK(s.Ends()) << "an accepted password must end the saver";
  E2E_EQ(Calls(), 2u);
}

int main(int argc, char** argv) {
  // The platform is the first argument; any further one filters test names.
  if (argc > 1 && strcmp(argv[1], "nt") == 0) g_win98 = false;
  return e2e::RunAll(argc - 1, argv + 1);
}
