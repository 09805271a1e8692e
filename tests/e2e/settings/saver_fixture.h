// Fixtures of the settings tests: a saver copied by hand into its own folder
// on C: (the engine finds its data file beside itself), the data file, the
// stand-ins placed beside it, and a parent window served by its own thread.
#pragma once
#include <windows.h>

#include <string>

#include "e2e.h"
#include "record.h"

namespace fx {

struct DataFile {
  std::string name;
  std::string description;
  bool hasSound = false;
  // Bytes written: the whole 11,194-byte file unless cut shorter.
  size_t size = 11194;
};

// The data file's bytes: the shipped header's options with hasSound, the
// name and the description.
std::string DataFileBytes(const DataFile& d);

struct Saver {
  std::string folder;  // C:\sv\<tag>, no trailing "\"
  std::string exe;     // folder\<fileName>.scr
  std::string name;    // saver name in the data file
  std::string Key() const;  // per-saver settings key under HKEY_CURRENT_USER
};

// Copies the engine as folder\<fileName>.scr and writes folder\<fileName>.dat
// (no data file when d is nullptr). The saver's settings key is removed.
Saver MakeSaver(const std::string& tag, const std::string& fileName, const DataFile* d);

// Copies the recorder stand-in to path; its log is path + ".log".
void PlaceRecorder(const std::string& path);
// The recorder's log lines ("show=N command line").
std::vector<std::string> RecorderLines(const std::string& path);

// Starts the saver with exactly `args` after its quoted path ("" = empty command line).
e2e::Process StartSaver(const Saver& s, const std::string& args);
// A shown dialog of a started saver, or nullptr; its settings dialog.
HWND WaitDialog(const char* caption, const e2e::Process& p);
HWND WaitSettingsDialog(const Saver& s, const e2e::Process& p);
// Waits until no process runs an image named exeName (e.g. "control.exe").
bool WaitNoProcess(const char* exeName, DWORD ms);

// A top-level window owned by a thread that pumps its messages, so that other
// processes may own windows by it or disable it without waiting on the test.
class ParentWindow {
 public:
  ParentWindow(bool child = false, HWND parent = nullptr);
  ~ParentWindow();
  HWND hwnd() const { return hwnd_; }

 private:
  static DWORD WINAPI Thread(void* self);
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  DWORD threadId_ = 0;
  HWND hwnd_ = nullptr;
};

// Dialog units of a dialog in another process: the base units that turn the
// template's size into the dialog's client size (ok is false when none does).
// ToPixels converts like MapDialogRect; ChildClientRect is a child's
// rectangle in its dialog's client pixels.
struct DialogUnits {
  bool ok = false;
  int baseX = 0, baseY = 0;
  RECT ToPixels(int x, int y, int w, int h) const;
};
DialogUnits UnitsOf(HWND dlg, int templateWidth, int templateHeight);
RECT ChildClientRect(HWND dlg, HWND child);

// Pixels of colour c inside the screen rectangle r; the longest horizontal
// run of them (an underline spans the whole text).
int CountPixels(const RECT& screenRect, COLORREF c);
int LongestRun(const RECT& screenRect, COLORREF c);

// Has w and its children paint what is pending, waits until two captures of
// w's rectangle agree, then saves a screenshot as artifact `name`.
bool Screenshot(HWND w, const char* name);

}  // namespace fx
