#include "install_fixture.h"

#include <algorithm>

namespace inst {

const char kSaver[] = "Night Sky";
const char kCaption[] = "Night Sky Screen Saver Installation";
const char kFlashCaption[] = "Install Latest Flash Player";
const char kInfoCaption[] = "Made with Moonvale";
const std::string kUninstallKey = std::string(kUninstallRoot) + "\\Night Sky";
const char kFlashKey[] = "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32";
const char kLaunchLog[] = "C:\\inst\\launch.log";

std::string EnginePath() { return e2e::WindowsDir() + "\\Night Sky.scr"; }
std::string SaverFolder() { return e2e::CommonAppData() + "\\Tarnwick LLC\\Moonvale\\Night Sky"; }
std::string InSaverFolder(const char* name) { return SaverFolder() + "\\" + name; }
std::string PackageFile(const char* name) {
  return e2e::BinFile((std::string("tests/e2e/installer/pkg/") + name).c_str());
}

void Reset() {
  DeleteFileA(EnginePath().c_str());
  e2e::RemoveTree(SaverFolder());
  e2e::DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  RegisterFlash(nullptr);
  DeleteFileA(kLaunchLog);
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_UPDATEINIFILE);
  e2e::MakeDirs("C:\\inst");
  SetEnvironmentVariableA("MVLF_LAUNCH_LOG", kLaunchLog);
}

void RegisterFlash(const char* standin) {
  e2e::DeleteRegTree(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}");
  if (!standin) return;
  std::string dll = std::string("C:\\inst\\") + standin + ".dll";
  e2e::MakeDirs("C:\\inst");
  e2e::CopyFileTo(e2e::BinFile((std::string("tests/standins/flashver/") + standin + ".dll").c_str()), dll);
  e2e::WriteRegSz(HKEY_CLASSES_ROOT, kFlashKey, "", dll);
}

void RegisterBrowser() {
  e2e::MakeDirs("C:\\inst");
  e2e::CopyFileTo(e2e::BinFile("tests/standins/launchrec/launchrec.exe"), "C:\\inst\\browser.exe");
  e2e::WriteRegSz(HKEY_CLASSES_ROOT, "https\\shell\\open\\command", "",
                  "\"C:\\inst\\browser.exe\" \"%1\"");
}

e2e::Process StartInstaller(const char* name, const char* args) {
  std::string exe = std::string("C:\\inst\\") + name + ".exe";
  e2e::MakeDirs("C:\\inst");
  if (!e2e::FileExists(exe)) e2e::CopyFileTo(PackageFile((std::string(name) + ".exe").c_str()), exe);
  return e2e::Start(exe, args, "C:\\inst");
}

HWND WaitBox(const e2e::Process& p, const char* caption) {
  HWND box = nullptr;
  auto isBox = [&] {
    box = nullptr;
    // Not the "Installing" dialog, which carries the installation caption too.
    for (HWND w : e2e::TopWindows(p.Id()))
      if (e2e::ClassOf(w) == "#32770" && e2e::Text(w) == caption && !e2e::Item(w, 1001)) box = w;
    return box != nullptr;
  };
  e2e::WaitFor(isBox, 20000);
  return box;
}

HWND WaitInstallingDialog(const e2e::Process& p, const char* caption) {
  HWND dlg = nullptr;
  e2e::WaitFor(
      [&] {
        dlg = e2e::FindTop("#32770", caption, p.Id());
        return dlg && e2e::Item(dlg, 1001) != nullptr;
      },
      20000);
  return dlg && e2e::Item(dlg, 1001) ? dlg : nullptr;
}

bool Answer(const e2e::Process& p, const char* caption, int button) {
  HWND box = WaitBox(p, caption);
  if (!box) return false;
  e2e::PressButton(box, button);
  return e2e::WaitGone(box, 10000);
}

std::vector<std::string> LaunchLog() {
  std::vector<std::string> lines;
  std::string text = e2e::ReadFileText(kLaunchLog), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> SortedLaunchLog(std::size_t count) {
  std::vector<std::string> lines;
  e2e::WaitFor([&] { return (lines = LaunchLog()).size() >= count; }, 10000);
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool Installed() { return e2e::FileExists(EnginePath()) || e2e::DirExists(SaverFolder()); }

bool WaitRolledBack(std::string* left) {
  bool gone = e2e::WaitFor([] {
    return !e2e::FileExists(EnginePath()) && !e2e::DirExists(SaverFolder()) &&
           !e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
  }, 60000);
  if (!gone) {
    bool folder = e2e::DirExists(SaverFolder());
    *left = "engine " + std::to_string(e2e::FileExists(EnginePath())) + ", folder " +
            std::to_string(folder) + " (" +
            std::to_string(folder ? e2e::ListDir(SaverFolder()).size() : 0) + " files), key " +
            std::to_string(e2e::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  }
  return gone;
}

std::string ExpectedLog() {
  std::string f = SaverFolder() + "\\";
  return EnginePath() + "\r\n" + f + "Night Sky.dat\r\n" + f + "UNINSTAL.EXE\r\n" + f +
         "FILE0000.SWF\r\n" + f + "FILE0001.TXT\r\n";
}

}  // namespace inst
