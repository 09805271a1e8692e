// A package signed with osslsigncode (by sign.sh, before this runs): the
// installer still finds its directory and payload with the certificate
// table behind them, and a silent installation writes every file byte for
// byte.
#include "install_fixture.h"

using namespace e2e;
using namespace inst;

namespace {

std::string Pkg(const char* name) { return BinFile((std::string("tests/e2e/pack/pkg/") + name).c_str()); }

std::string Bytes(const std::string& path) {
  std::string data;
  ReadFileBytes(path, &data);
  return data;
}

E2E_TEST(SignedPackageInstallsByteForByte) {
  Reset();
  RegisterFlash("flashver6");
  MakeDirs("C:\\inst");
  E2E_REQUIRE(CopyFileTo(BinFile("tests/e2e/pack/signed/signed.exe"), "C:\\inst\\signed.exe"));
  Process p = StartInstaller("signed", "/s");
  E2E_REQUIRE(p.Wait(60000)) << "the installer did not finish";
  struct {
    std::string installed, source;
  } files[] = {
      {EnginePath(), BinFile("tests/standins/launchrec/launchrec.exe")},
      {InSaverFolder("Night Sky.dat"), Pkg("night.dat")},
      {InSaverFolder("UNINSTAL.EXE"), Pkg("uninstal.exe")},
      {InSaverFolder("FILE0000.SWF"), Pkg("movie.swf")},
      {InSaverFolder("FILE0001.TXT"), Pkg("extra.txt")},
  };
  for (const auto& f : files) {
    std::string got = Bytes(f.installed), want = Bytes(f.source);
    E2E_CHECK(!want.empty()) << f.source;
    E2E_CHECK(got == want) << f.installed << ": " << got.size() << " bytes, expected " << want.size();
  }
  E2E_CHECK(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

}  // namespace

int main(int argc, char** argv) { return RunAll(argc, argv); }
