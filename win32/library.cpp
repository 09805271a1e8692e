#include "win32/library.h"

#include "win32/folders.h"
#include "win32/text.h"

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH];
  if (!GetSystemFolder(path, sizeof path) || !AppendPath(path, sizeof path, name)) return nullptr;
  return LoadLibraryA(path);
}
