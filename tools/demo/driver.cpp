// The demo's Win32 side: runs inside the demo prefix and walks the sample
// saver through its life — title screen, silent install, full-screen run,
// settings dialog, silent uninstall — printing each step and what it checked.
//
// Arguments: STORED.EXE COMPRESSED.EXE STANDIN.DLL SAVER-NAME
#include <stdio.h>

#include "e2e.h"

using namespace e2e;

namespace {

const char kFlashClsid[] = "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";

int g_failed = 0;
int g_checked = 0;

void Step(const char* what) { printf("\n== %s\n", what); }

void Check(bool ok, const std::string& what) {
  ++g_checked;
  if (!ok) ++g_failed;
  printf("   [%s] %s\n", ok ? " ok " : "FAIL", what.c_str());
}

void Progress(const char* what, DWORD ms) {
  printf("   ... %s (%lu s)\n", what, static_cast<unsigned long>(ms / 1000));
}

// Waits for a message box or dialog of the given caption, printing a
// progress line every few seconds.
HWND WaitCaption(const char* caption, DWORD ms, DWORD pid) {
  HWND w = nullptr;
  DWORD start = GetTickCount(), last = start;
  WaitFor([&] {
    if (GetTickCount() - last >= 5000) {
      last = GetTickCount();
      Progress("waiting", last - start);
    }
    return (w = FindTop("#32770", caption, pid)) != nullptr;
  }, ms);
  return w;
}

// A step the rest depends on failed: show what is on screen and stop.
[[noreturn]] void Stop(const std::string& why) {
  printf("   stopping: %s\n   on screen:\n%s", why.c_str(), DescribeScreen().c_str());
  printf("\n%d checks, %d failed\n", g_checked, g_failed + 1);
  ExitProcess(1);
}

void Shot(const char* name) {
  bool ok = SaveScreenshot(name);
  Check(ok, std::string("screenshot ") + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 5) {
    printf("usage: driver STORED.EXE COMPRESSED.EXE STANDIN.DLL SAVER-NAME\n");
    return 2;
  }
  const std::string stored = argv[1], compressed = argv[2], standin = argv[3], name = argv[4];
  const std::string work = "C:\\demo";
  const std::string windir = WindowsDir();
  const std::string engine = windir + "\\" + name + ".scr";
  const std::string folder = CommonAppData() + "\\Tarnwick LLC\\Moonvale\\" + name;
  const std::string uninstallKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
  const std::string settingsKey = "Software\\Tarnwick LLC\\Made with Moonvale\\" + name;

  Step("Preparing the demo machine");
  MakeDirs(work);
  Check(CopyFileTo(stored, work + "\\Setup.exe"), "stored package copied to " + work + "\\Setup.exe");
  Check(CopyFileTo(compressed, work + "\\SetupZ.exe"),
        "compressed package copied to " + work + "\\SetupZ.exe");
  // The stand-in takes the Flash control's place: Wine has no Flash Player.
  std::string dll = work + "\\flash-standin.dll";
  bool reg = CopyFileTo(standin, dll) &&
             WriteRegSz(HKEY_CLASSES_ROOT, std::string(kFlashClsid) + "\\InprocServer32", "", dll) &&
             WriteRegSz(HKEY_CLASSES_ROOT, std::string(kFlashClsid) + "\\InprocServer32",
                        "ThreadingModel", "Apartment");
  Check(reg, "STAND-IN movie control (not a Flash Player) registered under the Shockwave Flash class id");

  Step("Title screen (interactive installer, answered Cancel at the start prompt)");
  {
    Process p = Start(work + "\\Setup.exe", "");
    HWND title = WaitWindow("MVLInstallClass", nullptr, 20000, p.Id());
    Check(title != nullptr, "title window \"MVLInstallClass\" shown");
    HWND prompt = nullptr;
    WaitFor([&] {
      for (HWND w : TopWindows(p.Id()))
        if (ClassOf(w) == "#32770") prompt = w;
      return prompt != nullptr;
    }, 20000);
    Check(prompt != nullptr, "start prompt: \"" + (prompt ? MessageBoxText(prompt) : "") + "\"");
    Shot("title-screen");
    if (!prompt) Stop("no start prompt");
    PressButton(prompt, IDCANCEL);
    Check(p.Wait(20000), "installer ended after Cancel");
    Check(!FileExists(engine), "nothing installed: " + engine + " absent");
  }

  Step("Silent installation of the compressed package (SetupZ.exe /s)");
  {
    DWORD start = GetTickCount();
    Process p = Start(work + "\\SetupZ.exe", "/s");
    // The licence agreement is shown in both modes; the demo accepts it.
    HWND licence = WaitCaption("License Agreement", 20000, p.Id());
    Check(licence != nullptr, "licence agreement shown (it is shown in silent mode too)");
    if (licence) {
      Sleep(700);  // the dialog's controls paint after it appears
      Shot("licence-agreement");
      PressButton(licence, IDOK);
      Check(true, "licence accepted");
    }
    bool ended = false;
    while (!(ended = p.Wait(5000)) && GetTickCount() - start < 60000)
      Progress("installing", GetTickCount() - start);
    if (!ended) Stop("the silent installation did not end within 60 s");
    Check(p.ExitCode() == 0, "installer ended with exit code 0");
    Check(FileExists(engine), "engine installed as " + engine);
    Check(FileExists(folder + "\\" + name + ".dat"), "data file " + folder + "\\" + name + ".dat");
    Check(FileExists(folder + "\\UNINSTAL.EXE"), "uninstaller " + folder + "\\UNINSTAL.EXE");
    Check(FileExists(folder + "\\FILE0000.SWF"), "movie " + folder + "\\FILE0000.SWF");
    std::string built = ReadFileText(OutFile("MVLFENG.scr"));
    Check(!built.empty() && ReadFileText(engine) == built,
          "the installed engine, expanded from its LZHUF entry, is byte for byte out/MVLFENG.scr");
    std::string log = ReadFileText(folder + "\\INSTALL.LOG");
    Check(!log.empty(), "INSTALL.LOG lists:\n      " + [&] {
      std::string s = log;
      for (size_t i = 0; (i = s.find("\r\n", i)) != std::string::npos;) {
        s.replace(i, 2, "\n      ");
        i += 7;
      }
      return s;
    }());
    RegValue dn = ReadReg(HKEY_LOCAL_MACHINE, uninstallKey, "DisplayName");
    Check(dn.found && dn.type == REG_SZ, "uninstall entry DisplayName = \"" + dn.AsString() + "\" (" +
                                             RegTypeName(dn.type) + ")");
    RegValue us = ReadReg(HKEY_LOCAL_MACHINE, uninstallKey, "UninstallString");
    Check(us.found && us.type == REG_EXPAND_SZ, "UninstallString = \"" + us.AsString() + "\" (" +
                                                    RegTypeName(us.type) + ")");
    char ini[MAX_PATH] = "";
    GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", ini, sizeof ini, "system.ini");
    Check(ini[0] != 0, std::string("system.ini [boot] SCRNSAVE.EXE = ") + ini);
  }

  Step("The saver running full screen (NAME.scr /s)");
  {
    Process p = Start(engine, "/s", windir);
    HWND saver = nullptr;
    WaitFor([&] {
      for (HWND w : TopWindows(p.Id())) {
        RECT r = WindowRect(w);
        if (r.right - r.left >= GetSystemMetrics(SM_CXSCREEN)) saver = w;
      }
      return saver != nullptr;
    }, 20000);
    if (!saver) Stop("no full-screen saver window");
    Check(true, "full-screen saver window shown");
    HWND movie = nullptr;
    WaitFor([&] {
      if (saver)
        for (HWND c : Children(saver))
          if (GetDlgCtrlID(c) == 123) movie = c;
      return movie != nullptr;
    }, 20000);
    if (movie) {
      RECT r = WindowRect(movie);
      char buf[128];
      wsprintfA(buf, "movie control (id 123) at (%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
      Check(true, buf);
    } else {
      Check(false, "movie control (id 123) created");
    }
    Progress("letting it play", 3000);
    Sleep(3000);  // the demo shows it running; nothing is being waited for
    Shot("saver-running");
    Check(p.Running(), "still running after 3 s without input");
    if (saver) PostKey(movie ? movie : saver, VK_SPACE);
    Check(p.Wait(20000), "a key press ended the saver");
  }

  Step("The settings dialog (NAME.scr /c)");
  {
    Process p = Start(engine, "/c", windir);
    std::string caption = name + " Screen Saver";
    HWND dlg = WaitCaption(caption.c_str(), 20000, p.Id());
    if (!dlg) Stop("no settings dialog");
    Check(true, "settings dialog \"" + caption + "\" shown");
    if (dlg) {
      Check(ItemText(dlg, 1000) == name, "saver name shown: \"" + ItemText(dlg, 1000) + "\"");
      Sleep(500);  // the banner is painted after the dialog appears
      Shot("settings-dialog");
      PressButton(dlg, IDCANCEL);
    }
    Check(p.Wait(20000), "Cancel closed the settings");
  }

  Step("Silent uninstallation (UNINSTAL.EXE /s)");
  {
    Process p = Start(folder + "\\UNINSTAL.EXE", "/s", folder);
    Check(p.Wait(60000) && p.ExitCode() == 0, "uninstaller ended with exit code 0");
    bool gone = WaitFor([&] { return !DirExists(folder); }, 30000);
    Check(gone, "saver folder removed by the self-removal batch: " + folder);
    Check(!FileExists(engine), "engine removed: " + engine);
    Check(!RegKeyExists(HKEY_LOCAL_MACHINE, uninstallKey), "uninstall entry removed");
    Check(!RegKeyExists(HKEY_CURRENT_USER, settingsKey), "settings key removed");
    Check(WaitFor([] { return !FileExists("C:\\DelUS.bat"); }, 30000), "C:\\DelUS.bat removed itself");
  }

  printf("\n%d checks, %d failed\n", g_checked, g_failed);
  return g_failed ? 1 : 0;
}
