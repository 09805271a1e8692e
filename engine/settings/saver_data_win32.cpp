#include "saver_data_win32.h"

#include "win32/handles.h"

namespace {
// Reads up to size bytes with one ReadFile; the count that arrived (0 on failure).
DWORD ReadBlock(HANDLE file, unsigned char* buf, DWORD size) {
  DWORD got = 0;
  if (!::ReadFile(file, buf, size, &got, nullptr)) got = 0;
  return got;
}
}  // namespace

BOOL ReadSaverDataFile(const char* path, SaverHeader* header, SaverText* text, DWORD* headerGot,
                       DWORD* textGot) {
  FileHandle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Ok()) return FALSE;
  // The text block is the larger one; both go through the same buffer.
  static unsigned char buf[kSaverTextSize];
  DWORD got = ReadBlock(file.Get(), buf, kSaverHeaderSize);
  DecodeSaverHeader(buf, got, header);
  if (headerGot) *headerGot = got;
  if (text) {
    got = ReadBlock(file.Get(), buf, kSaverTextSize);
    DecodeSaverText(buf, got, text);
    if (textGot) *textGot = got;
  }
  return TRUE;
}
