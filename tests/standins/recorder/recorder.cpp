// Stand-in for programs the engine starts (the browser, control.exe): appends
// one line per start to "<its own path>.log" and exits at once:
//   show=<wShowWindow or -1> <the full command line>
#include <windows.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH + 8];
  DWORD n = GetModuleFileNameA(nullptr, log, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  strcat(log, ".log");

  STARTUPINFOA si;
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;

  const char* cmd = GetCommandLineA();
  char head[32];
  wsprintfA(head, "show=%d ", show);

  HANDLE f = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD w;
  WriteFile(f, head, (DWORD)strlen(head), &w, nullptr);
  WriteFile(f, cmd, (DWORD)strlen(cmd), &w, nullptr);
  WriteFile(f, "\r\n", 2, &w, nullptr);
  CloseHandle(f);
  return 0;
}
