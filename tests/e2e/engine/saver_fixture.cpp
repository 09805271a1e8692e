#include "saver_fixture.h"

#include <sstream>

#include "e2e.h"

namespace saver {

std::string DataFile(const std::string& name, const Options& o) {
  std::string d(11194, '\0');
  d[1] = 8;
  d[2] = static_cast<char>(o.scaleMode);
  d[3] = static_cast<char>(o.sizePercent);
  d[4] = static_cast<char>(o.loopMovie);
  d[5] = static_cast<char>(o.mouseEndsSaver);
  d[6] = static_cast<char>(o.keyMode);
  d[8] = static_cast<char>(o.movieWidth & 0xFF);
  d[9] = static_cast<char>(o.movieWidth >> 8);
  d[10] = static_cast<char>(o.movieHeight & 0xFF);
  d[11] = static_cast<char>(o.movieHeight >> 8);
  d[12] = static_cast<char>(o.hasSound);
  d.replace(13, o.movieKeys.size(), o.movieKeys);
  d.replace(141, o.movieLocation.size(), o.movieLocation);
  d.replace(654, name.size(), name);
  return d;
}

std::string MovieHeader(int width, int height) {
  // "FWS", version 6, length, then the frame rectangle with 16-bit fields.
  std::string m = "FWS";
  m += '\x06';
  m += std::string("\x20\x00\x00\x00", 4);
  int n = 16;
  unsigned fields[4] = {0, static_cast<unsigned>(width * 20), 0, static_cast<unsigned>(height * 20)};
  std::vector<int> stream;
  for (int i = 4; i >= 0; --i) stream.push_back((n >> i) & 1);
  for (unsigned f : fields)
    for (int i = n - 1; i >= 0; --i) stream.push_back((f >> i) & 1);
  while (stream.size() % 8) stream.push_back(0);
  for (size_t i = 0; i < stream.size(); i += 8) {
    int byte = 0;
    for (int j = 0; j < 8; ++j) byte = (byte << 1) | stream[i + j];
    m += static_cast<char>(byte);
  }
  m += std::string("\x00\x18\x01\x00", 4);
  while (m.size() < 64) m += '\0';
  return m;
}

Installed Install(const std::string& name, const Options& o, const std::string& movie, bool dataFile) {
  Installed in;
  in.name = name;
  in.engine = e2e::WindowsDir() + "\\" + name + ".scr";
  in.folder = e2e::CommonAppData() + "\\Tarnwick LLC\\Moonvale\\" + name + "\\";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::OutFile("MVLFENG.scr"), in.engine)) << in.engine;
  E2E_REQUIRE(e2e::MakeDirs(in.folder));
  std::string dat = in.folder + name + ".dat";
  DeleteFileA(dat.c_str());
  if (dataFile) {
    E2E_REQUIRE(e2e::WriteFileBytes(dat, DataFile(name, o)));
  }
  std::string swf = in.folder + "FILE0000.SWF";
  DeleteFileA(swf.c_str());
  if (!movie.empty()) {
    E2E_REQUIRE(e2e::WriteFileBytes(swf, movie));
  }
  return in;
}

std::string Installed::ShortFolder() const {
  char buf[MAX_PATH];
  DWORD n = GetShortPathNameA(folder.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : folder;
}

namespace {
const char kLog[] = "C:\\standin_flash.log";
}

void UseStandInControl() {
  static bool registered = false;
  if (!registered) {
    std::string dll = "C:\\standins\\standin_flash.dll";
    E2E_REQUIRE(e2e::MakeDirs("C:\\standins"));
    E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/standins/flash/standin_flash.dll"), dll));
    HMODULE lib = LoadLibraryA(dll.c_str());
    E2E_REQUIRE(lib != nullptr) << "cannot load the stand-in control";
    typedef HRESULT(WINAPI * RegFn)();
    RegFn reg = reinterpret_cast<RegFn>(reinterpret_cast<void*>(GetProcAddress(lib, "DllRegisterServer")));
    E2E_REQUIRE(reg && reg() == S_OK) << "stand-in control not registered";
    FreeLibrary(lib);
    registered = true;
  }
  SetEnvironmentVariableA("MVLF_FLASH_LOG", kLog);
  ClearLog();
}

void ClearLog() { DeleteFileA(kLog); }

std::vector<std::string> ReadLog() {
  std::vector<std::string> lines;
  std::istringstream in(e2e::ReadFileText(kLog));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LogLines(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : ReadLog())
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

namespace {
struct FindSaver {
  DWORD pid;
  HWND found;
};
BOOL CALLBACK FindSaverProc(HWND w, LPARAM lp) {
  FindSaver* f = reinterpret_cast<FindSaver*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != f->pid || !IsWindowVisible(w)) return TRUE;
  RECT r;
  GetWindowRect(w, &r);
  // The saver window covers the primary monitor from (0, 0).
  if (r.left == 0 && r.top == 0 && r.right == GetSystemMetrics(SM_CXSCREEN)) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND FindSaverWindow(DWORD pid, DWORD ms) {
  FindSaver f = {pid, nullptr};
  e2e::WaitFor([&] {
    EnumWindows(FindSaverProc, reinterpret_cast<LPARAM>(&f));
    return f.found != nullptr;
  }, ms);
  return f.found;
}

HWND WaitControl(HWND saverWnd, DWORD ms) {
  HWND c = nullptr;
  e2e::WaitFor([&] { return (c = GetDlgItem(saverWnd, 123)) != nullptr; }, ms);
  return c;
}

void SetWindows98(const std::string& exeName) {
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\" + exeName, "Version", "win98"));
}

}  // namespace saver
