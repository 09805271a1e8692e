// The other command-line modes: unknown letters and the password change.
#include "e2e.h"
#include "saver_fixture.h"

E2E_TEST(UnknownModeEndsWithoutAWindow) {
  saver::Installed in = saver::Install("Mode Saver", saver::Options(), saver::MovieHeader(640, 480));
  for (const char* args : {"/x", "-q", "/"}) {
    e2e::Process p = e2e::Start(in.engine, args);
    E2E_CHECK(p.Wait(5000)) << args;
    E2E_CHECK(e2e::TopWindows(p.Id()).empty()) << args;
  }
}

E2E_TEST(PasswordModeCallsThePasswordChangeAndEnds) {
  saver::Installed in = saver::Install("Mode Saver", saver::Options(), saver::MovieHeader(640, 480));
  // The stand-in MPR.DLL, loaded by the engine in place of Wine's own.
  std::string system = e2e::WindowsDir() + "\\system32\\mpr.dll";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/standins/password/mpr.dll"), system));
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Mode Saver.scr\\DllOverrides",
                              "mpr", "native"));
  const std::string key = "Software\\Moonvale Tests\\Mpr";
  e2e::DeleteRegTree(HKEY_CURRENT_USER, key);
  e2e::Process p = e2e::Start(in.engine, "/a 1234");
  E2E_CHECK(p.Wait(5000));
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Calls").AsDword(), 1u);
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Provider").AsString(), "SCRSAVE");
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Window").AsDword(), 1234u);
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Flags").AsDword(), 0u);
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Reserved").AsDword(), 0u);
  E2E_CHECK(e2e::TopWindows(p.Id()).empty());
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
