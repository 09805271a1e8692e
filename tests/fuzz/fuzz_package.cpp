// libFuzzer target for the installer's reading of its own file: the locator
// (PE headers, section table, the first entry at each level of the resource
// tree), the directory's fixed fields and licence, the required size, and the
// entry walk of the installation with each entry's destination and the copy
// of stored entries. The input is the installer file.
//
// Aborts when a reader breaks a promise: a layout outside the resource
// section or the file, a licence that the directory covers but that cannot
// be read, a copy that is not exactly the entry's bytes inside the file, or
// a check that runs at the wrong time.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "package.h"
#include "record.h"

namespace {

void Require(bool ok) {
  if (!ok) abort();
}

// The copy's destination: compares every byte with the file at the entry.
struct CopySink {
  const uint8_t* expected;  // the entry's bytes inside the file
  uint32_t available;       // how many of them the file holds
  uint32_t written;
};

bool CompareWrite(void* ctx, const void* buf, uint32_t n) {
  CopySink& s = *static_cast<CopySink*>(ctx);
  Require(n > 0 && n <= kCopyBlock);
  Require(static_cast<uint64_t>(s.written) + n <= s.available);
  Require(memcmp(buf, s.expected + s.written, n) == 0);
  s.written += n;
  return true;
}

// The install sequence's check: counts its runs and stops the copy at the
// chosen one (0: never).
struct Checks {
  uint32_t count;
  uint32_t stopAt;
};
Checks g_checks;

bool Check() {
  ++g_checks.count;
  return g_checks.stopAt != 0 && g_checks.count == g_checks.stopAt;
}

const char kWindowsDir[] = "C:\\WINDOWS";
const char kCommonBase[] = "C:\\ProgramData";
// Entries whose data is copied; the walk itself goes on to the terminator.
const unsigned kCopiedEntries = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource mem = {data, size};
  ByteSource src = MakeMemorySource(&mem);

  ResourceLayout r;
  if (!LocatePackageDirectory(src, &r)) return 0;
  Require(static_cast<uint64_t>(r.sectionHeaderOffset) + 40 <= size);
  Require(r.dataEntryOffset >= r.rawOffset &&
          static_cast<uint64_t>(r.dataEntryOffset) + 16 <= static_cast<uint64_t>(r.rawOffset) + r.rawSize &&
          static_cast<uint64_t>(r.dataEntryOffset) + 16 <= size);
  Require(r.directoryOffset >= r.rawOffset &&
          r.directoryOffset - r.rawOffset < r.rawSize && r.directoryOffset < size);

  DirectoryHeader h;
  if (!ReadDirectoryHeader(src, r.directoryOffset, &h)) return 0;
  Require(memchr(h.saverName, '\0', sizeof h.saverName) != nullptr);
  // The licence lies between the length and the saver name, both of which
  // were read: the licence step must get all of it.
  static uint8_t licence[0x10000];
  Require(ReadExact(src, h.licenceOffset, licence, h.licenceLength));
  Require(static_cast<uint64_t>(h.entriesOffset) ==
          static_cast<uint64_t>(h.licenceOffset) + h.licenceLength + (kFixedDirectoryBytes - 2));
  RequiredSize(src, h);

  // The installation's walk, as the sequence does it.
  char saverName[kDirectorySaverNameField];
  memcpy(saverName, h.saverName, sizeof saverName);
  TrimTrailingBlanks(saverName);
  char folder[kMaxPath];
  bool haveFolder = MakeSaverFolder(folder, sizeof folder, kCommonBase, saverName);
  static char buffer[kCopyBlock];
  uint32_t at = h.entriesOffset;
  PackageEntry e;
  for (unsigned index = 0; ReadEntry(src, at, &e) && e.storedSize != 0; ++index) {
    char destination[kMaxPath];
    if (haveFolder &&
        MakeInstalledPath(destination, sizeof destination, index, kWindowsDir, folder, saverName, e.name))
      Require(strlen(destination) < sizeof destination);
    if (index < kCopiedEntries && e.unpackedSize == 0) {
      CopySink sink = {data + (e.offset < size ? e.offset : size), 0, 0};
      if (e.offset < size) sink.available = static_cast<uint32_t>(
          size - e.offset < e.storedSize ? size - e.offset : e.storedSize);
      // Odd entries stop at their first check, which follows the first block.
      g_checks = Checks{0, index % 2 ? 1u : 0u};
      uint32_t total = CopyStoredBytes(src, e.offset, e.storedSize, CompareWrite, &sink, Check, buffer);
      Require(total == sink.written);
      if (index % 2) {
        Require(total == (sink.available < kCopyBlock ? sink.available : kCopyBlock));
      } else {
        Require(total == sink.available);
        Require(g_checks.count == (total + kCheckInterval - 1) / kCheckInterval);
      }
    }
    if (!NextEntryOffset(at, &at)) break;
  }
  return 0;
}
