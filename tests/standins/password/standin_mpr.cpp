// STAND-IN for MPR.DLL's PwdChangePasswordA, for tests only (never
// installed; loaded in place of the system's through a per-program DLL
// override). Records each call under HKCU\Software\Moonvale Tests\Mpr:
//   Calls (DWORD), Provider (REG_SZ), Window (DWORD: the handle's value),
//   Flags (DWORD), Reserved (DWORD: 1 when the last argument was non-null)
#include <windows.h>

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND window, DWORD flags,
                                                                 LPVOID reserved) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Moonvale Tests\\Mpr", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                      nullptr, &k, nullptr) != ERROR_SUCCESS)
    return 0;
  DWORD calls = 0, size = sizeof calls;
  if (RegQueryValueExA(k, "Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&calls), &size) != ERROR_SUCCESS)
    calls = 0;
  ++calls;
  const char* name = provider ? provider : "(null)";
  DWORD handle = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
  DWORD extra = reserved ? 1 : 0;
  RegSetValueExA(k, "Provider", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), lstrlenA(name) + 1);
  RegSetValueExA(k, "Window", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&handle), sizeof handle);
  RegSetValueExA(k, "Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags);
  RegSetValueExA(k, "Reserved", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&extra), sizeof extra);
  RegSetValueExA(k, "Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
  RegCloseKey(k);
  return 0;
}
