// The uninstaller removes only what an installation of its own saver placed:
// files directly in its folder and the saver's engine. A log naming other
// files (by full path, relative, through "..", in "\\?\" form) or another
// saver's engine on its first line must not reach them.
#include "installation.h"

using namespace e2e;
using namespace uninst;

namespace {

std::string SystemDir() {
  char dir[MAX_PATH];
  UINT n = GetSystemDirectoryA(dir, sizeof dir);
  E2E_REQUIRE(n != 0 && n < sizeof dir);
  return dir;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A file that a log line names and that must outlive the uninstaller.
struct Foreign {
  std::string line;  // as written into the log
  std::string file;  // the file it names
};

}  // namespace

E2E_TEST(ForeignLoggedFilesSurvive) {
  Installation inst = Fabricate("Night Sky");
  Installation other = Fabricate("Other Saver");
  E2E_REQUIRE(MakeDirs("C:\\victim"));
  const std::string victim = "C:\\victim\\keep.txt", prefixed = "C:\\victim\\d.txt",
                    system = SystemDir() + "\\mvlfkeep.dll",
                    engineElsewhere = "C:\\victim\\Night Sky.scr",
                    keep2 = other.folder + "\\keep2.txt", keep3 = other.folder + "\\keep3.txt";
  const Foreign foreign[] = {
      // The first line gives the right name, but the file is not the saver's engine.
      {engineElsewhere, engineElsewhere},
      {victim, victim},
      {system, system},
      {other.data, other.data},
      {other.engine, other.engine},
      {"..\\Other Saver\\keep2.txt", keep2},
      {inst.folder + "\\..\\Other Saver\\keep3.txt", keep3},
      {"\\\\?\\" + prefixed, prefixed},
  };
  for (const Foreign& f : foreign) {
    if (!FileExists(f.file)) E2E_REQUIRE(WriteFileBytes(f.file, "keep " + f.file)) << f.file;
  }

  // Files of the saver folder named in other forms go as well: relative to
  // the uninstaller's working folder (its own), through "..", in other case.
  const std::string relative = inst.folder + "\\notes.txt", dotted = inst.folder + "\\extra.txt",
                    cased = inst.folder + "\\case.txt";
  for (const std::string& f : {relative, dotted, cased}) E2E_REQUIRE(WriteFileBytes(f, "own"));

  std::string log;
  for (const Foreign& f : foreign) {
    log += f.line + "\r\n";
    if (&f == &foreign[0])
      log += inst.engine + "\r\n" + inst.data + "\r\n" + inst.uninstaller + "\r\n" + inst.movie + "\r\n";
  }
  log += "notes.txt\r\n" + inst.folder + "\\sub\\..\\extra.txt\r\n" + Lower(cased) + "\r\n";
  WriteLog(&inst, log);

  Process p = StartUninstaller(inst, "/s");
  // Everything of the saver folder is gone, so no leftover warning either.
  ExpectEndsQuietly(p);
  ExpectRemoved(inst);
  for (const std::string& f : {relative, dotted, cased}) E2E_CHECK(!FileExists(f)) << f;
  ExpectSelfRemoved(inst);

  for (const Foreign& f : foreign) {
    std::string data;
    E2E_CHECK(ReadFileBytes(f.file, &data)) << "deleted through the log line " << f.line;
  }
  ExpectUntouched(other);
  E2E_EQ(ReadFileText(keep2), "keep " + keep2);
  E2E_EQ(ReadFileText(keep3), "keep " + keep3);

  Remove(other);
  for (const std::string& f : {victim, prefixed, system, engineElsewhere}) DeleteFileA(f.c_str());
  RemoveDirectoryA("C:\\victim");
}

// A first line naming another saver than the uninstaller's folder: nothing is
// removed, as for an unusable log, in both modes; the other saver keeps its
// engine, files and uninstall entry.
E2E_TEST(ForeignFirstLineRemovesNothing) {
  struct Case {
    const char* args;
    const char* firstLine;  // nullptr: the other saver's engine
  };
  const Case cases[] = {
      {"/s", nullptr},
      {"", nullptr},
      {"/s", "C:\\ProgramData\\Tarnwick LLC\\Moonvale\\Other Saver\\Other Saver.dat"},
      {"/s", "C:\\windows\\Night Sky Two.scr"},
      {"", "C:\\windows\\Night.scr"},
  };
  for (const Case& c : cases) {
    Installation inst = Fabricate("Night Sky");
    Installation other = Fabricate("Other Saver");
    const std::string first = c.firstLine ? c.firstLine : other.engine;
    WriteLog(&inst, first + "\r\n" + other.engine + "\r\n" + other.data + "\r\n" + inst.engine +
                        "\r\n" + inst.data + "\r\n" + inst.movie + "\r\n");
    Process p = StartUninstaller(inst, c.args);
    Answer(ExpectBox(p.Id(), "Error!!!", "Program not removed", {IDOK}), IDOK);
    ExpectEndsQuietly(p);
    ExpectUntouched(inst);
    ExpectUntouched(other);
    Remove(inst);
    Remove(other);
  }
}

int main(int argc, char** argv) { return RunAll(argc, argv); }
