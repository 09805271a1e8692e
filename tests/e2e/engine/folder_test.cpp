// Where the engine looks for its installed copy: the saver folder under the
// common application data, the uninstall entry's InstallLocation, its own
// folder; the Windows directory's "All Users\Application Data" without
// SHFOLDER.DLL. The folder found shows in the movie path the control gets.
#include "e2e.h"
#include "record.h"
#include "saver_fixture.h"

namespace {

const std::string kUninstall = std::string(kUninstallRoot) + "\\";

std::string ShortForm(const std::string& path) {
  char buf[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

// Writes the data file and the movie into folder (with a trailing "\").
void FillFolder(const std::string& folder, const std::string& name) {
  E2E_REQUIRE(e2e::MakeDirs(folder));
  E2E_REQUIRE(e2e::WriteFileBytes(folder + name + ".dat", saver::DataFile(name, saver::Options())));
  E2E_REQUIRE(e2e::WriteFileBytes(folder + "FILE0000.SWF", saver::MovieHeader(640, 480)));
}

// Runs the engine full screen and returns the Movie it gave the control.
std::string MoviePathOf(const std::string& engine) {
  saver::ClearLog();
  e2e::Process p = e2e::Start(engine, "/s");
  HWND w = saver::FindSaverWindow(p.Id(), 10000);
  E2E_REQUIRE(w) << e2e::DescribeScreen();
  e2e::WaitFor([] { return !saver::LogLines("put 102 ").empty(); }, 10000);
  std::vector<std::string> puts = saver::LogLines("put 102 bstr ");
  e2e::PostKey(w, 'Q');
  E2E_CHECK(p.Wait(5000));
  E2E_REQUIRE_EQ(puts.size(), 1u) << "no movie was started; screen:\n" << e2e::DescribeScreen();
  return puts[0].substr(13);
}

}  // namespace

E2E_TEST(InstalledFolderComesFirstInShortForm) {
  saver::UseStandInControl();
  saver::Installed in = saver::Install("Two Words", saver::Options(), saver::MovieHeader(640, 480));
  // A valid uninstall entry elsewhere does not win over the saver folder.
  std::string other = "C:\\Other Place\\";
  FillFolder(other, "Two Words");
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_LOCAL_MACHINE, kUninstall + "Two Words", kInstallLocationValue, "C:\\Other Place"));
  std::string movie = MoviePathOf(in.engine);
  E2E_EQ(movie, ShortForm(in.folder) + "FILE0000.SWF");
  E2E_CHECK(movie.find(' ') == std::string::npos) << movie;
  e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstall + "Two Words");
}

E2E_TEST(UninstallEntryThenOwnFolder) {
  saver::UseStandInControl();
  const std::string name = "Elsewhere";
  std::string engine = e2e::WindowsDir() + "\\" + name + ".scr";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::OutFile("MVLFENG.scr"), engine));
  std::string location = "C:\\Saver Files\\" + name;
  FillFolder(location + "\\", name);
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_LOCAL_MACHINE, kUninstall + name, kInstallLocationValue, location));
  E2E_EQ(MoviePathOf(engine), ShortForm(location + "\\") + "FILE0000.SWF");

  // An entry naming a folder that does not exist falls through to the
  // engine's own folder.
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_LOCAL_MACHINE, kUninstall + name, kInstallLocationValue, "C:\\Gone\\Away"));
  FillFolder(e2e::WindowsDir() + "\\", name);
  E2E_EQ(MoviePathOf(engine), ShortForm(e2e::WindowsDir() + "\\") + "FILE0000.SWF");
  e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstall + name);
}

E2E_TEST(InstallLocationAtThePathLimit) {
  saver::UseStandInControl();
  const std::string name = "Long Location";
  std::string engine = e2e::WindowsDir() + "\\" + name + ".scr";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::OutFile("MVLFENG.scr"), engine));
  FillFolder(e2e::WindowsDir() + "\\", name);
  const std::string parent = "C:\\Long Install\\";
  // 258 characters leave room for the "\" and are used (the short form makes
  // room for the file names); at 259 the "\" does not fit, so the entry is
  // passed over and the engine's own folder is used.
  struct {
    size_t length;
    bool used;
  } cases[] = {{258, true}, {259, false}};
  for (auto& c : cases) {
    std::string location = parent + std::string(c.length - parent.size(), 'x');
    E2E_REQUIRE_EQ(location.size(), c.length);
    E2E_REQUIRE(e2e::MakeDirs(location)) << c.length;
    // Its files are written through the short form: the long paths do not fit.
    FillFolder(ShortForm(location) + "\\", name);
    E2E_REQUIRE(e2e::WriteRegSz(HKEY_LOCAL_MACHINE, kUninstall + name, kInstallLocationValue, location));
    std::string want = c.used ? ShortForm(location + "\\") : ShortForm(e2e::WindowsDir() + "\\");
    E2E_EQ(MoviePathOf(engine), want + "FILE0000.SWF") << c.length << " characters";
  }
  e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstall + name);
}

E2E_TEST(HandCopiedEngineUsesItsOwnFolderAndCreatesNoKey) {
  saver::UseStandInControl();
  const std::string name = "Hand Copy";
  std::string folder = "C:\\By Hand\\";
  FillFolder(folder, name);
  std::string engine = folder + name + ".scr";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::OutFile("MVLFENG.scr"), engine));
  E2E_EQ(MoviePathOf(engine), ShortForm(folder) + "FILE0000.SWF");
  E2E_CHECK(!e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstall + name)) << "the lookup created the uninstall key";
}

E2E_TEST(WithoutShfolderTheWindowsDirectoryIsTheBase) {
  saver::UseStandInControl();
  const std::string name = "No Shell Folder";
  std::string engine = e2e::WindowsDir() + "\\" + name + ".scr";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::OutFile("MVLFENG.scr"), engine));
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\" + name + ".scr\\DllOverrides",
                              "shfolder", ""));
  std::string folder = e2e::WindowsDir() + "\\All Users\\Application Data\\Tarnwick LLC\\Moonvale\\" + name + "\\";
  FillFolder(folder, name);
  E2E_EQ(MoviePathOf(engine), ShortForm(folder) + "FILE0000.SWF");
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
