// ExpandEntry: decodes one compressed payload entry of the running
// installer's own file into its destination file.
#include <windows.h>

#include "expand.h"
#include "lzhuf.h"
#include "win32/folders.h"
#include "win32/handles.h"

namespace {

unsigned long ReadFrom(void* handle, unsigned char* data, unsigned long count) {
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(handle), data, count, &got, nullptr)) return 0;
  return got;
}

unsigned long WriteTo(void* handle, const unsigned char* data, unsigned long count) {
  DWORD put = 0;
  if (!WriteFile(static_cast<HANDLE>(handle), data, count, &put, nullptr)) return 0;
  return put;
}

}  // namespace

int ExpandEntry(unsigned long offset, unsigned long unpackedSize, unsigned long storedSize,
                const char* destination, bool (*check)()) {
  char path[MAX_PATH];
  if (!GetOwnPath(path, sizeof path)) return 0;

  FileHandle in(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool positioned = false;
  if (in.Ok()) {
    LONG high = 0;  // the offset is unsigned 32-bit
    positioned = SetFilePointer(in.Get(), static_cast<LONG>(offset), &high, FILE_BEGIN) !=
                     INVALID_SET_FILE_POINTER ||
                 GetLastError() == NO_ERROR;
  }
  // The destination is created (or emptied) even when the source is unusable,
  // as a stored entry's copy would be; it is decoded into only from a source
  // that opened.
  FileHandle out(CreateFileA(destination, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (positioned && out.Ok()) {
    lzhuf::Input src = {ReadFrom, in.Get()};
    lzhuf::Output dst = {WriteTo, out.Get()};
    lzhuf::End end;
    lzhuf::Expand(src, dst, unpackedSize, storedSize, check, &end);
    // A file that takes less than a whole block (disk full) ends the installer
    // at once, leaving the installation unfinished.
    if (end == lzhuf::kShortWrite) ExitProcess(0);
  }
  return 1;
}
