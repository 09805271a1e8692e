// STAND-IN for the Windows 95/98 PASSWORD.CPL, for tests only (never
// installed). VerifyScreenSavePwd answers what the test chose and counts its
// calls, both under HKCU\Software\Moonvale Tests\Password:
//   Answer (DWORD, set by the test): non-zero accepts, 0 or missing refuses
//   Calls  (DWORD, written here): number of calls so far
//   Window (REG_SZ, written here): class name of the window passed in
#include <windows.h>

namespace {
const char kKey[] = "Software\\Moonvale Tests\\Password";
}

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return FALSE;
  DWORD answer = 0, calls = 0, size = sizeof(DWORD);
  if (RegQueryValueExA(k, "Answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&answer), &size) != ERROR_SUCCESS)
    answer = 0;
  size = sizeof(DWORD);
  if (RegQueryValueExA(k, "Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&calls), &size) != ERROR_SUCCESS)
    calls = 0;
  ++calls;
  char cls[128] = "";
  if (window) GetClassNameA(window, cls, sizeof cls);
  RegSetValueExA(k, "Window", 0, REG_SZ, reinterpret_cast<const BYTE*>(cls), lstrlenA(cls) + 1);
  RegSetValueExA(k, "Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
  RegCloseKey(k);
  return answer != 0;
}
