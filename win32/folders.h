// The program's own file and the system's folders. Each writes into out (cap
// bytes) and returns false, with out empty, when the call fails or the path
// does not fit.
#pragma once
#include <windows.h>

bool GetOwnPath(char* out, DWORD cap);
bool GetWindowsFolder(char* out, UINT cap);
bool GetSystemFolder(char* out, UINT cap);
