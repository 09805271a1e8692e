// Stand-in for the Flash Player control's file as the installer inspects it:
// a DLL that only carries a version resource.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
