// Win32 side of the installation record: the shell folder lookup and the
// log reader over a file handle.
#pragma once
#include <windows.h>

#include "record.h"

// The common application data folder (SHGetFolderPathA of SHFOLDER.DLL, bound
// at run time), or the Windows directory + "All Users\Application Data" when
// the library, the function or the call fails. *usedFallback tells which.
bool GetCommonDataBase(char* out, size_t cap, bool* usedFallback);

// Loads a system library from the system folder only, never by bare name, so
// that a DLL planted beside the program (a download folder, say) is not used.
HMODULE LoadSystemLibrary(const char* name);

// ReadLogLineFrom over a file handle, one ReadFile of one byte at a time.
int ReadLogLine(HANDLE file, char* buf, int size);

// A handle from CreateFileA, closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  void Close() {
    if (Ok()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};
