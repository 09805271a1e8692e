#include "self_removal.h"

#include <windows.h>

#include "uninstall_rules.h"

namespace {

bool SameBytes(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// path as the batch names it, in the character set the command interpreter
// reads batch files in. A character that set lacks would come out as "?" or a
// look-alike and the path would name nothing, so such a path is written in
// its short form, whose names the file system keeps in plain characters.
void ToBatchPath(const char* path, char* out) {
  char back[kMaxPath];
  CharToOemA(path, out);
  OemToCharA(out, back);
  if (SameBytes(back, path)) return;
  char shortPath[kMaxPath];
  DWORD n = GetShortPathNameA(path, shortPath, sizeof shortPath);
  if (n != 0 && n < sizeof shortPath) CharToOemA(shortPath, out);
}

}  // namespace

void StartSelfRemoval() {
  // The batch names this program by its full path, and its folder.
  char path[kMaxPath], folder[kMaxPath];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path || !MakeFolderOf(folder, sizeof folder, path)) return;
  char batchPath[kMaxPath], batchFolder[kMaxPath];
  ToBatchPath(path, batchPath);
  ToBatchPath(folder, batchFolder);
  char text[kBatchCap];
  int len = FormatRemovalBatch(text, sizeof text, batchPath, batchFolder);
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
