// Test-only SHFOLDER.DLL: the common application data folder is the value of
// MVLF_COMMON_DATA, or C:\mvlf-common. Like the system's own lookup it answers
// S_FALSE, a success code, while that folder does not exist yet, and S_OK once
// it does. Every other folder fails.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathA(HWND, int folder, HANDLE, DWORD,
                                                                 LPSTR path) {
  if ((folder & 0xFF) != 0x23) return E_INVALIDARG;
  DWORD n = GetEnvironmentVariableA("MVLF_COMMON_DATA", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) lstrcpyA(path, "C:\\mvlf-common");
  return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? S_FALSE : S_OK;
}
