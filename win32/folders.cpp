#include "win32/folders.h"

// n is what the call returned: 0 on failure, cap or more when the path (or,
// for the folders, the buffer it needs) does not fit.
static bool Fits(char* out, DWORD n, DWORD cap) {
  if (n != 0 && n < cap) return true;
  if (cap != 0) out[0] = '\0';
  return false;
}

bool GetOwnPath(char* out, DWORD cap) { return Fits(out, GetModuleFileNameA(nullptr, out, cap), cap); }

bool GetWindowsFolder(char* out, UINT cap) { return Fits(out, GetWindowsDirectoryA(out, cap), cap); }

bool GetSystemFolder(char* out, UINT cap) { return Fits(out, GetSystemDirectoryA(out, cap), cap); }
