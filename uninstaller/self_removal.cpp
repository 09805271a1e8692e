#include "self_removal.h"

#include <windows.h>

#include "uninstall_rules.h"

void StartSelfRemoval() {
  // The batch names this program by its full path, in the character set the
  // command interpreter reads batch files in.
  char path[kMaxPath];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  CharToOemA(path, path);
  char text[kBatchCap];
  int len = FormatRemovalBatch(text, sizeof text, path);
  if (len < 0) return;

  HANDLE file = CreateFileA(kBatchPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(len), &written, nullptr);
  CloseHandle(file);

  // Started suspended at idle priority, with its current directory at the
  // root so that it can remove our folder; we raise ourselves above it before
  // letting it run, so it cannot get ahead of our exit.
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi;
  char commandLine[kMaxPath];
  StrCopy(commandLine, sizeof commandLine, kBatchPath);
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, nullptr, "\\", &si, &pi))
    return;
  SetThreadPriority(pi.hThread, THREAD_PRIORITY_IDLE);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  CloseHandle(pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
}
