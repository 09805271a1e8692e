// Test-only SHFOLDER.DLL: the common application data folder is C:\mvlf-common,
// which does not exist yet, so the lookup answers S_FALSE, a success code, as
// the system's own does for a missing folder. Every other folder fails.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathA(HWND, int folder, HANDLE, DWORD,
                                                                 LPSTR path) {
  if ((folder & 0xFF) != 0x23) return E_INVALIDARG;
  lstrcpyA(path, "C:\\mvlf-common");
  return S_FALSE;
}
