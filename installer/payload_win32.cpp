// The package directory in the installer's own file, and the plain copy of
// stored entries.
#include "installer.h"
#include "win32/folders.h"

static uint32_t ReadHfile(void* ctx, uint32_t offset, void* buf, uint32_t n) {
  HFILE file = static_cast<HFILE>(reinterpret_cast<INT_PTR>(ctx));
  if (offset > 0x7FFFFFFFu || _llseek(file, static_cast<LONG>(offset), FILE_BEGIN) == HFILE_ERROR)
    return 0;
  UINT got = _lread(file, buf, n);
  return got == static_cast<UINT>(HFILE_ERROR) ? 0 : got;
}

PackageFile::PackageFile() : directory_(0) {}

ByteSource PackageFile::Source() {
  ByteSource src = {ReadHfile, reinterpret_cast<void*>(static_cast<INT_PTR>(file_.Get()))};
  return src;
}

bool PackageFile::Open() {
  Close();
  char self[kMaxPath];
  if (!GetOwnPath(self, sizeof self)) return false;
  file_.Reset(_lopen(self, OF_READ | OF_SHARE_DENY_NONE));
  if (!file_.Ok()) return false;
  ResourceLayout layout;
  if (!LocatePackageDirectory(Source(), &layout)) {
    Close();
    return false;
  }
  directory_ = layout.directoryOffset;
  return true;
}

void PackageFile::Close() { file_.Close(); }

void ReadPackageHeader(char* name, DWORD* directX) {
  PackageFile file;
  DirectoryHeader h;
  if (!file.Open() || !ReadDirectoryHeader(file.Source(), file.DirectoryOffset(), &h)) return;
  lstrcpynA(name, h.saverName, kDirectorySaverNameField);
  *directX = h.directX;
}

static bool WriteHfile(void* ctx, const void* buf, uint32_t n) {
  HFILE out = static_cast<HFILE>(reinterpret_cast<INT_PTR>(ctx));
  return _lwrite(out, static_cast<LPCCH>(buf), n) == n;
}

void CopyStoredEntry(PackageFile& file, const PackageEntry& entry, const char* destination,
                     CheckFn check, char* buffer) {
  LegacyFile out(_lcreat(destination, 0));
  CopyStoredBytes(file.Source(), entry.offset, entry.storedSize, WriteHfile,
                  reinterpret_cast<void*>(static_cast<INT_PTR>(out.Get())), check, buffer);
}
