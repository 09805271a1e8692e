#include "win32/library.h"

#include "win32/text.h"

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH];
  UINT n = GetSystemDirectoryA(path, sizeof path);
  if (n == 0 || n >= sizeof path || !AppendPath(path, sizeof path, name)) return nullptr;
  return LoadLibraryA(path);
}
