// Stand-in for what the installer starts (the installed engine, the browser
// for a download page, the uninstaller): appends one line per start to
// %MVLF_LAUNCH_LOG% (or "<its own path>.log" when that is unset) and exits:
//   show=<wShowWindow or -1>|<arguments after the program name>
#include <windows.h>

#include <string>

static std::string Arguments(const char* cmd) {
  const char* p = cmd;
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH + 8];
  DWORD n = GetEnvironmentVariableA("MVLF_LAUNCH_LOG", log, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    n = GetModuleFileNameA(nullptr, log, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    lstrcatA(log, ".log");
  }
  STARTUPINFOA si;
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
  std::string line = "show=" + std::to_string(show) + "|" + Arguments(GetCommandLineA()) + "\r\n";
  HANDLE f = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
  return 0;
}
