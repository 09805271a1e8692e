// Functions that older Windows versions may lack, bound at run time.
#pragma once
#include <windows.h>

// Loads a system library from the system folder only, never by bare name, so
// that a DLL planted beside the program (a download folder, say) is not used.
HMODULE LoadSystemLibrary(const char* name);

// A function of a library loaded at run time, as its pointer type (nullptr
// when the library lacks it).
template <class Fn> Fn BindProc(HMODULE lib, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}
