// Test-only PASSWORD.CPL that looks at the cursor as the engine leaves it:
// the calling thread's cursor show count during each password call and when
// the process ends, under HKCU\Software\Moonvale Tests\Cursor Probe:
//   Answer (DWORD, set by the test): non-zero accepts, 0 or missing refuses
//   Calls  (DWORD): number of calls so far
//   DuringCheck (DWORD, signed): show count inside the last call
//   Arrow  (DWORD): 1 when the arrow was the cursor inside the last call
//   AtExit (DWORD, signed): show count when the process ended (after a call)
#include <windows.h>

namespace {
const char kKey[] = "Software\\Moonvale Tests\\Cursor Probe";
HINSTANCE g_self = nullptr;
bool g_called = false;

// The show count without changing it: ShowCursor returns the new count.
int ShowCount() {
  int n = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return n;
}

void Put(HKEY k, const char* name, DWORD v) {
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

DWORD Get(HKEY k, const char* name) {
  DWORD v = 0, size = sizeof v;
  if (RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS) v = 0;
  return v;
}
}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND) {
  if (!g_called) {
    // Stay loaded after the engine frees the library, to see the process end.
    char path[MAX_PATH];
    if (GetModuleFileNameA(g_self, path, sizeof path)) LoadLibraryA(path);
    g_called = true;
  }
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return FALSE;
  Put(k, "DuringCheck", static_cast<DWORD>(ShowCount()));
  Put(k, "Arrow", GetCursor() == LoadCursorA(nullptr, IDC_ARROW) ? 1 : 0);
  Put(k, "Calls", Get(k, "Calls") + 1);
  BOOL answer = Get(k, "Answer") != 0;
  RegCloseKey(k);
  return answer;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = self;
  if (reason == DLL_PROCESS_DETACH && g_called) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) == ERROR_SUCCESS) {
      Put(k, "AtExit", static_cast<DWORD>(ShowCount()));
      RegCloseKey(k);
    }
  }
  return TRUE;
}
