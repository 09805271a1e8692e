// The uninstaller's refusals (an unusable log changes nothing and starts no
// batch) and its self-removal batch: exact text, place and start parameters,
// saver folders whose paths hold blanks, characters outside ASCII or "%", a
// batch planted where the batch used to go, a read-only uninstaller, and two
// uninstalls close together.
#include "installation.h"

#include <tlhelp32.h>

using namespace e2e;
using namespace uninst;

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const { return h_; }
  void Close() {
    if (Ok()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }
 private:
  HANDLE h_;
};

// The child process that pid started, or 0.
DWORD ChildOf(DWORD pid, std::string* exeName) {
  Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap.Ok()) return 0;
  PROCESSENTRY32 pe;
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap.Get(), &pe); ok; ok = Process32Next(snap.Get(), &pe)) {
    if (pe.th32ParentProcessID == pid) {
      *exeName = pe.szExeFile;
      return pe.th32ProcessID;
    }
  }
  return 0;
}

DWORD FirstThreadOf(DWORD pid) {
  Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snap.Ok()) return 0;
  THREADENTRY32 te;
  te.dwSize = sizeof te;
  for (BOOL ok = Thread32First(snap.Get(), &te); ok; ok = Thread32Next(snap.Get(), &te))
    if (te.th32OwnerProcessID == pid) return te.th32ThreadID;
  return 0;
}

// A path as the batch must name it: OEM characters, "%" doubled.
std::string BatchPath(const std::string& ansi) {
  std::string oem(ansi.size() + 1, '\0');
  CharToOemA(ansi.c_str(), &oem[0]);
  oem.resize(ansi.size());
  std::string out;
  for (char c : oem) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// Whether an ANSI path comes back unchanged from the OEM character set.
bool SurvivesOem(const std::string& ansi) {
  std::string oem(ansi.size() + 1, '\0'), back(ansi.size() + 1, '\0');
  CharToOemA(ansi.c_str(), &oem[0]);
  OemToCharA(oem.c_str(), &back[0]);
  return back.c_str() == ansi;
}

std::string ShortPath(const std::string& path) {
  char out[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), out, sizeof out);
  E2E_REQUIRE(n != 0 && n < sizeof out) << path;
  return out;
}

}  // namespace

// No log, an empty one, one whose first line has no "." or no "\", one held
// open by another process: "Program not removed", nothing changed, no batch.
E2E_TEST(UnusableLogChangesNothing) {
  struct Case {
    const char* what;
    const char* args;
    const char* log;  // nullptr: no log at all
  };
  const Case cases[] = {
      {"missing log", "", nullptr},
      {"empty log", "/s", ""},
      {"only line ends", "", "\r\n\r\n\n"},
      {"no dot", "/s", "C:\\windows\\No Dot\r\nC:\\x.dat\r\n"},
      {"no backslash", "", "No Backslash.scr\r\n"},
      {"empty name", "/s", "C:\\windows\\.scr\r\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    Installation inst = Fabricate("Bad Log " + std::to_string(++i));
    if (c.log) {
      WriteLog(&inst, c.log);
    } else {
      E2E_REQUIRE(DeleteFileA(inst.log.c_str()));
      inst.hasLog = false;
    }
    Process p = StartUninstaller(inst, c.args);
    Answer(ExpectBox(p.Id(), "Error!!!", "Program not removed", {IDOK}), IDOK);
    ExpectEndsQuietly(p);
    ExpectUntouched(inst);
    E2E_CHECK(!AnyBatch()) << c.what;
    Remove(inst);
  }
}

E2E_TEST(LogHeldOpenChangesNothing) {
  Installation inst = Fabricate("Held Log");
  Handle held(CreateFileA(inst.log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  E2E_REQUIRE(held.Ok());
  Process p = StartUninstaller(inst, "/s");
  Answer(ExpectBox(p.Id(), "Error!!!", "Program not removed", {IDOK}), IDOK);
  ExpectEndsQuietly(p);
  held.Close();
  ExpectUntouched(inst);
  Remove(inst);
}

// Saver folders the command interpreter could misread: blanks, characters
// outside ASCII (written in the OEM character set) and "%" (which it would
// expand unless doubled).
E2E_TEST(UnusualFolderNamesAreRemovedExactly) {
  const char* names[] = {"Nacht \xC4\xE9 Sky", "Sky 100% %windir% %%", "Sky%"};
  for (const char* name : names) {
    Installation inst = Fabricate(name);
    Process p = StartUninstaller(inst, "/s");
    ExpectEndsQuietly(p);
    ExpectRemoved(inst);
    ExpectSelfRemoved(inst);
    Remove(inst);
  }
}

// A saver name with a character that the ANSI code page has and the OEM code
// page lacks ("\u20AC", "\u0152" and "\u2030" are in 1252, not in 437 or 850): in
// the batch it would become "?" or a look-alike ("%" for the per mille sign)
// and name nothing. Such paths are written in their short form; everything
// is removed.
// The batch as the uninstaller must write it for these paths (already as the
// batch names them).
static std::string ExpectedBatch(const std::string& exe, const std::string& folder,
                                 const std::string& self) {
  return "@echo off\r\n"
         "set DelUSTries=\r\n"
         ":Repeat\r\n"
         "del \"" + exe + "\"\r\n"
         "if not exist \"" + exe + "\" goto Removed\r\n"
         "set DelUSTries=%DelUSTries%x\r\n"
         "if \"%DelUSTries%\"==\"" + std::string(60, 'x') + "\" goto Removed\r\n"
         "ping -n 2 127.0.0.1 > nul\r\n"
         "goto Repeat\r\n"
         ":Removed\r\n"
         "set DelUSTries=\r\n"
         "rmdir \"" + folder + "\"\r\n"
         "del \"" + self + "\"\r\n";
}

// Waits for the one batch of this run and returns its path.
static std::string WaitForBatch() {
  E2E_REQUIRE(WaitFor([] { return AnyBatch(); }, 10000)) << "no batch file";
  std::vector<std::string> b = Batches();
  E2E_REQUIRE(b.size() == 1) << b.size() << " batch files";
  return b[0];
}

E2E_TEST(NamesBeyondTheOemCodePageAreRemoved) {
  const wchar_t* candidates[] = {L"Sky \u20AC", L"\u0152uvre Sky", L"Sky \u2030"};
  std::vector<std::string> names;
  for (const wchar_t* w : candidates) {
    char ansi[64];
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w, -1, ansi, sizeof ansi, nullptr, &lossy);
    if (n > 0 && !lossy && !SurvivesOem(ansi)) names.push_back(ansi);
  }
  E2E_REQUIRE(!names.empty()) << "no candidate name is lost in the OEM character set: ANSI code page "
                              << GetACP() << ", OEM code page " << GetOEMCP();
  for (const std::string& name : names) {
    Installation inst = Fabricate(name);
    E2E_REQUIRE(!SurvivesOem(inst.uninstaller) && !SurvivesOem(inst.folder));
    const std::string exe = BatchPath(ShortPath(inst.uninstaller)),
                      folder = BatchPath(ShortPath(inst.folder));
    Handle hold(CreateFileA(inst.uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    E2E_REQUIRE(hold.Ok());
    Process p = StartUninstaller(inst, "/s");
    ExpectEndsQuietly(p);
    ExpectRemoved(inst);
    const std::string batch = WaitForBatch();
    std::string text;
    E2E_CHECK(ReadFileBytes(batch, &text));
    E2E_EQ(text, ExpectedBatch(exe, folder, BatchPath(batch)));
    hold.Close();
    ExpectSelfRemoved(inst);
    Remove(inst);
  }
}

// Holding the uninstaller's file open keeps the batch in its loop, so its text
// and its process can be looked at; releasing it lets the batch finish. The
// batch lies in the user's temporary folder, whatever the current folder.
E2E_TEST(BatchTextPlaceAndStart) {
  Installation inst = Fabricate("Batch 5% \xC4");
  Handle hold(CreateFileA(inst.uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr));
  E2E_REQUIRE(hold.Ok());
  Process p = Start(inst.uninstaller, "/s", "C:\\");
  ExpectEndsQuietly(p);
  ExpectRemoved(inst);
  const std::string batch = WaitForBatch();
  E2E_CHECK(!FileExists("C:\\DelUS.bat")) << "a batch in the root of the drive";

  std::string text;
  E2E_CHECK(ReadFileBytes(batch, &text));
  const std::string exe = BatchPath(inst.uninstaller), folder = BatchPath(inst.folder);
  E2E_EQ(text, ExpectedBatch(exe, folder, BatchPath(batch)));

  // Its main thread waits at idle priority. (Wine ignores the priority class
  // given to CreateProcess, so the class cannot be checked here.)
  std::string childName;
  DWORD child = ChildOf(p.Id(), &childName);
  E2E_CHECK(child != 0) << "no process started by the uninstaller";
  if (child) {
    Handle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, FirstThreadOf(child)));
    E2E_CHECK(thread.Ok() && GetThreadPriority(thread.Get()) == THREAD_PRIORITY_IDLE)
        << childName << " thread priority " << (thread.Ok() ? GetThreadPriority(thread.Get()) : 0);
  }

  E2E_CHECK(FileExists(inst.uninstaller)) << "deleted although held open";
  hold.Close();
  ExpectSelfRemoved(inst);
}

// The batch used to be "\DelUS.bat" in the root of the current drive, which
// anyone may write, read again on every turn of its loop. One planted there,
// and rewritten while the real batch waits, is neither run nor changed.
E2E_TEST(BatchInTheDriveRootIsNeitherRunNorRewritten) {
  const std::string planted = "C:\\DelUS.bat", marker = "C:\\planted-batch-ran.txt";
  const std::string plantedText = "echo planted > \"" + marker + "\"\r\n";
  E2E_REQUIRE(WriteFileBytes(planted, plantedText));
  Installation inst = Fabricate("Planted Batch");
  Handle hold(CreateFileA(inst.uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr));
  E2E_REQUIRE(hold.Ok());
  Process p = Start(inst.uninstaller, "/s", "C:\\");
  ExpectEndsQuietly(p);
  const std::string batch = WaitForBatch();
  E2E_REQUIRE(WriteFileBytes(planted, plantedText + plantedText));  // rewritten while it loops
  hold.Close();
  ExpectSelfRemoved(inst);
  E2E_CHECK(!FileExists(marker)) << "the planted batch ran";
  E2E_EQ(ReadFileText(planted), plantedText + plantedText);
  E2E_CHECK(!FileExists(batch));
  DeleteFileA(planted.c_str());
  Remove(inst);
}

// A read-only uninstaller cannot be deleted: the batch tries for about a
// minute, one try a second, and then ends, removing itself; the uninstaller
// and its folder stay.
E2E_TEST(ReadOnlyUninstallerEndsTheLoop) {
  Installation inst = Fabricate("Read Only");
  E2E_REQUIRE(SetFileAttributesA(inst.uninstaller.c_str(), FILE_ATTRIBUTE_READONLY));
  Process p = StartUninstaller(inst, "/s");
  E2E_CHECK(p.Wait(20000) && p.ExitCode() == 0);
  const DWORD start = GetTickCount();
  const std::string batch = WaitForBatch();
  E2E_CHECK(WaitFor([&] { return !FileExists(batch); }, 150000)) << "the batch still runs";
  const DWORD took = GetTickCount() - start;
  E2E_CHECK(took > 20000) << "the batch gave up after " << took << " ms, with no pause between tries";
  // The batch deletes itself as its last line: its interpreter may take a
  // moment more to end.
  std::string childName;
  E2E_CHECK(WaitFor([&] { return ChildOf(p.Id(), &childName) == 0; }, 10000)) << childName << " still runs";
  E2E_CHECK(FileExists(inst.uninstaller) && DirExists(inst.folder));
  SetFileAttributesA(inst.uninstaller.c_str(), FILE_ATTRIBUTE_NORMAL);
  Remove(inst);
}

// Two uninstalls one after the other, each batch still waiting for its
// uninstaller: two batches under different names, each for its own saver,
// and both finish.
E2E_TEST(TwoUninstallsInARowKeepTheirOwnBatches) {
  Installation first = Fabricate("First Sky"), second = Fabricate("Second Sky");
  Handle holdFirst(CreateFileA(first.uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  Handle holdSecond(CreateFileA(second.uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  E2E_REQUIRE(holdFirst.Ok() && holdSecond.Ok());
  Process a = StartUninstaller(first, "/s");
  ExpectEndsQuietly(a);
  Process b = StartUninstaller(second, "/s");
  ExpectEndsQuietly(b);
  E2E_REQUIRE(WaitFor([] { return Batches().size() == 2; }, 10000)) << Batches().size() << " batches";
  std::vector<std::string> batches = Batches();
  std::string texts[2];
  for (int i = 0; i < 2; ++i) E2E_CHECK(ReadFileBytes(batches[i], &texts[i]));
  int firstIndex = texts[0].find(first.uninstaller) != std::string::npos ? 0 : 1;
  E2E_EQ(texts[firstIndex],
         ExpectedBatch(BatchPath(first.uninstaller), BatchPath(first.folder), BatchPath(batches[firstIndex])));
  E2E_EQ(texts[1 - firstIndex], ExpectedBatch(BatchPath(second.uninstaller), BatchPath(second.folder),
                                             BatchPath(batches[1 - firstIndex])));
  holdFirst.Close();
  holdSecond.Close();
  ExpectSelfRemoved(first);
  ExpectSelfRemoved(second);
}

int main(int argc, char** argv) { return RunAll(argc, argv); }
