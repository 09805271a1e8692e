// Installs the engine as a saver in the test prefix (engine, data file,
// movie), registers the stand-in movie control and reads what it recorded,
// and finds the saver's windows.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace saver {

// The data file's options; the defaults are the header the installer ships:
// 00 08 01 63 01 00 00 00 20 03 9E 02, then zeros.
struct Options {
  int scaleMode = 1;
  int sizePercent = 99;
  int loopMovie = 1;
  int mouseEndsSaver = 0;
  int keyMode = 0;
  int movieWidth = 800;
  int movieHeight = 670;
  int hasSound = 0;
  std::string movieKeys;
  std::string movieLocation;
};

// An 11,194-byte data file for the saver called name.
std::string DataFile(const std::string& name, const Options& o);
// The first bytes of a SWF movie whose frame is width x height pixels.
std::string MovieHeader(int width, int height);

struct Installed {
  std::string name;    // saver name
  std::string engine;  // C:\windows\NAME.scr
  std::string folder;  // saver folder, with a trailing "\"
  std::string ShortFolder() const;  // the same in short form, as the engine hands it out
};
// Copies the engine to C:\windows\NAME.scr and writes the data file and
// (unless movie is empty) FILE0000.SWF into the saver folder. dataFile
// false leaves the data file out.
Installed Install(const std::string& name, const Options& o, const std::string& movie, bool dataFile = true);

// Registers the stand-in movie control (once per prefix) and points its log
// at a fresh file; ReadLog returns its lines.
void UseStandInControl();
std::vector<std::string> ReadLog();
void ClearLog();
// Lines starting with prefix.
std::vector<std::string> LogLines(const std::string& prefix);

// The engine's full-screen window (top-level, of this process), or nullptr.
HWND FindSaverWindow(DWORD pid, DWORD ms);
// The movie control: child 123 of the saver window, once it exists.
HWND WaitControl(HWND saverWnd, DWORD ms);

// Marks the saver's engine file name as running on Windows 98 for Wine.
void SetWindows98(const std::string& exeName);

}  // namespace saver
