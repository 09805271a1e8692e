#include "saver_fixture.h"

#include <tlhelp32.h>

#include <string.h>

#include <vector>

#include "runtime/saver_data.h"

namespace fx {

std::string DataFileBytes(const DataFile& d) {
  SaverHeader h = {};  // the shipped header's options
  h.scaleMode = 1;
  h.sizePercent = 99;
  h.loopMovie = 1;
  h.movieWidth = 800;
  h.movieHeight = 670;
  h.hasSound = d.hasSound ? 1 : 0;
  static SaverText t;
  memset(&t, 0, sizeof t);
  lstrcpynA(t.saverName, d.name.c_str(), sizeof t.saverName);
  lstrcpynA(t.descriptionText, d.description.c_str(), sizeof t.descriptionText);

  std::string b(kSaverDataFileSize, '\0');
  EncodeSaverHeader(h, reinterpret_cast<unsigned char*>(&b[0]));
  EncodeSaverText(t, reinterpret_cast<unsigned char*>(&b[kSaverHeaderSize]));
  b.resize(d.size);
  return b;
}

std::string Saver::Key() const { return std::string(kSettingsRoot) + "\\" + name; }

Saver MakeSaver(const std::string& tag, const std::string& fileName, const DataFile* d) {
  Saver s;
  s.folder = "C:\\sv\\" + tag;
  s.exe = s.folder + "\\" + fileName + ".scr";
  s.name = d ? d->name : fileName;
  e2e::MakeDirs(s.folder);
  E2E_REQUIRE(e2e::CopyFileTo(e2e::OutFile("MVLFENG.scr"), s.exe)) << s.exe;
  if (d) {
    E2E_REQUIRE(e2e::WriteFileBytes(s.folder + "\\" + fileName + ".dat", DataFileBytes(*d)));
  }
  e2e::DeleteRegTree(HKEY_CURRENT_USER, s.Key());
  return s;
}

void PlaceRecorder(const std::string& path) {
  E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/standins/recorder/recorder.exe"), path)) << path;
  DeleteFileA((path + ".log").c_str());
}

std::vector<std::string> RecorderLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = e2e::ReadFileText(path + ".log");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

e2e::Process StartSaver(const Saver& s, const std::string& args) {
  std::string cmd = "\"" + s.exe + "\"";
  if (!args.empty()) cmd += " " + args;
  return e2e::StartRaw(s.exe, cmd, s.folder);
}

HWND WaitSettingsDialog(const Saver& s, const e2e::Process& p) {
  return WaitDialog((s.name + " Screen Saver").c_str(), p);
}

HWND WaitDialog(const char* caption, const e2e::Process& p) {
  HWND w = nullptr;
  // Found once it is shown, that is after its initialisation.
  e2e::WaitFor([&] { return (w = e2e::FindTop("#32770", caption, p.Id())) && IsWindowVisible(w); }, 15000);
  return w && IsWindowVisible(w) ? w : nullptr;
}

static bool ProcessRuns(const char* exeName) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 pe = {};
  pe.dwSize = sizeof pe;
  bool found = false;
  for (BOOL ok = Process32First(snap, &pe); ok && !found; ok = Process32Next(snap, &pe))
    found = lstrcmpiA(pe.szExeFile, exeName) == 0;
  CloseHandle(snap);
  return found;
}

bool WaitNoProcess(const char* exeName, DWORD ms) {
  return e2e::WaitFor([&] { return !ProcessRuns(exeName); }, ms);
}

static LRESULT CALLBACK ParentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(w, msg, wp, lp);
}

namespace {
struct ThreadArgs {
  ParentWindow* self;
  bool child;
  HWND parent;
};
}  // namespace

ParentWindow::ParentWindow(bool child, HWND parent) {
  ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ThreadArgs* args = new ThreadArgs{this, child, parent};
  thread_ = CreateThread(nullptr, 0, &ParentWindow::Thread, args, 0, &threadId_);
  WaitForSingleObject(ready_, 10000);
}

DWORD WINAPI ParentWindow::Thread(void* p) {
  ThreadArgs args = *static_cast<ThreadArgs*>(p);
  delete static_cast<ThreadArgs*>(p);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = "MvlfTestParent";
  RegisterClassA(&wc);
  args.self->hwnd_ =
      args.child ? CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 10, 10, 152, 112,
                                   args.parent, nullptr, wc.hInstance, nullptr)
                 : CreateWindowExA(0, wc.lpszClassName, "Test parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   700, 500, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  SetEvent(args.self->ready_);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}

ParentWindow::~ParentWindow() {
  if (hwnd_ && IsWindow(hwnd_)) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  else PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
  if (WaitForSingleObject(thread_, 10000) != WAIT_OBJECT_0) TerminateThread(thread_, 1);
  CloseHandle(thread_);
  CloseHandle(ready_);
}

RECT DialogUnits::ToPixels(int x, int y, int w, int h) const {
  // Position and size are converted each on their own, as dialog creation does.
  RECT r;
  r.left = MulDiv(x, baseX, 4);
  r.top = MulDiv(y, baseY, 8);
  r.right = r.left + MulDiv(w, baseX, 4);
  r.bottom = r.top + MulDiv(h, baseY, 8);
  return r;
}

DialogUnits UnitsOf(HWND dlg, int templateWidth, int templateHeight) {
  DialogUnits u;
  RECT client;
  GetClientRect(dlg, &client);
  for (int b = 1; b < 64 && !u.baseX; ++b)
    if (MulDiv(templateWidth, b, 4) == client.right) u.baseX = b;
  for (int b = 1; b < 128 && !u.baseY; ++b)
    if (MulDiv(templateHeight, b, 8) == client.bottom) u.baseY = b;
  u.ok = u.baseX && u.baseY;
  return u;
}

RECT ChildClientRect(HWND dlg, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int CountPixels(const RECT& r, COLORREF c) {
  int n = 0;
  for (COLORREF px : e2e::ScreenPixels(r)) n += px == c;
  return n;
}

int LongestRun(const RECT& r, COLORREF c) {
  std::vector<COLORREF> px = e2e::ScreenPixels(r);
  int w = r.right - r.left, best = 0;
  for (size_t row = 0; w > 0 && row * w < px.size(); ++row)
    for (int x = 0, run = 0; x < w; ++x) {
      run = px[row * w + x] == c ? run + 1 : 0;
      if (run > best) best = run;
    }
  return best;
}

bool Screenshot(HWND w, const char* name) {
  UpdateWindow(w);
  for (HWND c : e2e::Children(w)) UpdateWindow(c);
  RECT r;
  GetWindowRect(w, &r);
  std::vector<COLORREF> last = e2e::ScreenPixels(r);
  e2e::WaitFor([&] {
    std::vector<COLORREF> now = e2e::ScreenPixels(r);
    bool same = now == last;
    last.swap(now);
    return same;
  }, 3000);
  return e2e::SaveScreenshot(name);
}

}  // namespace fx
