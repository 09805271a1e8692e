// Packages whose entries are all LZHUF-compressed: a silent installation
// writes every file byte for byte, and a Cancel confirmed while an entry is
// being expanded leaves that file with the whole blocks written before the
// stop, later entries empty (the uninstaller whole), a complete log, and a
// rollback through "UNINSTAL.EXE /s".
#include "install_fixture.h"

using namespace e2e;
using namespace inst;

namespace {

const size_t kBig = 64u << 20;

std::string Bytes(const std::string& path) {
  std::string data;
  ReadFileBytes(path, &data);
  return data;
}

std::string Payload(const char* name) {
  return BinFile((std::string("tests/e2e/lzhuf/pkg/") + name).c_str());
}

// Puts our package where the fixture's StartInstaller takes it from.
Process StartPackage(const char* name, const char* args = "") {
  MakeDirs("C:\\inst");
  std::string exe = std::string("C:\\inst\\") + name + ".exe";
  CopyFileTo(Payload((std::string(name) + ".exe").c_str()), exe);
  return StartInstaller(name, args);
}

std::string LogOf(const std::vector<std::string>& contentNames) {
  std::string f = SaverFolder() + "\\";
  std::string log = EnginePath() + "\r\n" + f + "Night Sky.dat\r\n" + f + "UNINSTAL.EXE\r\n";
  for (const std::string& n : contentNames) log += f + n + "\r\n";
  return log;
}

E2E_TEST(CompressedPackageInstallsByteExact) {
  Reset();
  RegisterFlash("flashver6");
  Process p = StartPackage("lzplain", "/s");
  E2E_REQUIRE(p.Wait(60000)) << "the installer did not finish";
  struct {
    std::string installed, source;
  } files[] = {
      {EnginePath(), BinFile("tests/standins/launchrec/launchrec.exe")},
      {InSaverFolder("Night Sky.dat"), Payload("night.dat")},
      {InSaverFolder("UNINSTAL.EXE"), Payload("uninstal.exe")},
      {InSaverFolder("FILE0000.SWF"), Payload("movie.swf")},
      {InSaverFolder("FILE0001.BIN"), Payload("block.bin")},
      {InSaverFolder("FILE0002.BIN"), Payload("block1.bin")},
      {InSaverFolder("FILE0003.BIN"), Payload("one.bin")},
  };
  for (const auto& f : files) {
    std::string got = Bytes(f.installed), want = Bytes(f.source);
    E2E_CHECK(!want.empty()) << f.source;
    E2E_CHECK(got == want) << f.installed << ": " << got.size() << " bytes, expected " << want.size();
  }
  E2E_EQ(Bytes(InSaverFolder("FILE0001.BIN")).size(), 16384u);
  E2E_EQ(Bytes(InSaverFolder("FILE0002.BIN")).size(), 16385u);
  E2E_CHECK(Bytes(InSaverFolder("FILE0000.SWF")).size() > 2 * 102400) << "the movie passes two check points";
  E2E_EQ(ReadFileText(InSaverFolder("INSTALL.LOG")),
         LogOf({"FILE0000.SWF", "FILE0001.BIN", "FILE0002.BIN", "FILE0003.BIN"}));
}

// Interactive run; presses Cancel as soon as the "Installing" dialog shows
// and confirms the abort.
bool CancelAndConfirm(const Process& p) {
  if (!Answer(p, kCaption, IDOK)) return false;
  HWND dlg = WaitInstallingDialog(p);
  if (!dlg) return false;
  PressButton(dlg, IDCANCEL);
  HWND ask = WaitBox(p, "Abort Installation?");
  if (!ask) return false;
  PressButton(ask, IDYES);
  return true;
}

E2E_TEST(AbortDuringACompressedEntryLeavesWholeBlocksAndEmptyLaterFiles) {
  // The uninstaller entry is launchrec here, so what the run left stays to be inspected.
  Reset();
  RegisterFlash("flashver6");
  Process p = StartPackage("lzbigrec");
  E2E_REQUIRE(CancelAndConfirm(p)) << "no abort question while expanding";
  E2E_REQUIRE(p.Wait(30000)) << "the installer did not end after the abort";

  size_t engine = Bytes(EnginePath()).size();
  E2E_CHECK(engine < kBig && engine % 16384 == 0) << "engine: " << engine << " bytes";
  E2E_CHECK(Bytes(EnginePath()) == std::string(engine, '\0')) << "engine content";
  // Later entries stop after their first symbol, before a block is complete.
  E2E_EQ(Bytes(InSaverFolder("Night Sky.dat")).size(), 0u);
  E2E_EQ(Bytes(InSaverFolder("FILE0000.SWF")).size(), 0u);
  // A one-byte entry is complete after its first symbol.
  E2E_EQ(Bytes(InSaverFolder("FILE0001.BIN")), "z");
  // The uninstaller's entry is never stopped.
  E2E_CHECK(Bytes(InSaverFolder("UNINSTAL.EXE")) == Bytes(BinFile("tests/standins/launchrec/launchrec.exe")));
  E2E_EQ(ReadFileText(InSaverFolder("INSTALL.LOG")), LogOf({"FILE0000.SWF", "FILE0001.BIN"}));
  std::vector<std::string> log;
  WaitFor([&] { return !(log = LaunchLog()).empty(); }, 10000);
  E2E_CHECK(log == std::vector<std::string>{"show=1|/s"}) << (log.empty() ? "nothing started" : log[0]);
}

E2E_TEST(AbortDuringACompressedEntryRollsBack) {
  Reset();
  RegisterFlash("flashver6");
  Process p = StartPackage("lzbig");
  E2E_REQUIRE(CancelAndConfirm(p)) << "no abort question while expanding";
  E2E_REQUIRE(p.Wait(30000));
  std::string left;
  E2E_CHECK(WaitRolledBack(&left)) << "left behind: " << left;
}

}  // namespace

int main(int argc, char** argv) { return RunAll(argc, argv); }
