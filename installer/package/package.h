// The installer file's layout: finding the package directory inside the
// stub's resource section, reading its fields and entries, and copying a
// stored entry. Portable: reads go through a ByteSource, so the same code
// runs over the installer's own file and over a buffer in the host tools.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  kSaverNameField = 260,   // saver name field of the directory
  kEntryNameField = 16,    // name field of an entry
  kEntrySize = 28,
  kFixedDirectoryBytes = 278,  // licence length .. entry count, without the licence text
  kCopyBlock = 2048,
  kCheckInterval = 102400,
};

// Positional reads: up to n bytes at an absolute offset; returns the count
// read, 0 at or past the end or on failure.
typedef uint32_t (*ReadAtFn)(void* ctx, uint32_t offset, void* buf, uint32_t n);
struct ByteSource {
  ReadAtFn readAt;
  void* ctx;
};
bool ReadExact(const ByteSource& src, uint32_t offset, void* buf, uint32_t n);

// A ByteSource over memory; never reads outside [data, data + size).
struct MemorySource {
  const uint8_t* data;
  size_t size;
};
ByteSource MakeMemorySource(MemorySource* mem);

uint16_t GetU16(const void* p);
uint32_t GetU32(const void* p);

// Where the locator found things, all as file offsets unless named otherwise.
struct ResourceLayout {
  uint32_t peOffset;
  uint32_t sectionCount;
  uint32_t sectionTableOffset;
  uint32_t sectionHeaderOffset;  // the ".rsrc" header
  uint32_t rawOffset;            // R, the resource root
  uint32_t rawSize;
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t dataEntryOffset;      // the placeholder's 16-byte data entry
  uint32_t directoryOffset;      // first byte of the package directory
};

// Follows the PE headers to ".rsrc" and the first entry at each of the three
// levels of its resource tree to the placeholder's data. Fails, without
// reading outside the file, when the file has no ".rsrc" section, its headers
// or section table are cut short, or the tree points outside the section.
bool LocatePackageDirectory(const ByteSource& src, ResourceLayout* out);

struct DirectoryHeader {
  uint16_t licenceLength;
  uint32_t licenceOffset;            // file offset of the licence text
  char saverName[kSaverNameField];   // as stored, always NUL-terminated here
  uint32_t directX;
  uint16_t entryCount;               // informational only
  uint32_t entriesOffset;            // file offset of the first entry
};
// Reads the fields before the entries. False when they cannot all be read.
bool ReadDirectoryHeader(const ByteSource& src, uint32_t directoryOffset, DirectoryHeader* out);

struct PackageEntry {
  uint32_t offset;
  uint32_t storedSize;    // 0 ends the list
  uint32_t unpackedSize;  // 0: stored as is
  char name[kEntryNameField];  // blank-padded, not NUL-terminated
};
// Reads the entry at file offset `at`. False on a short read.
bool ReadEntry(const ByteSource& src, uint32_t at, PackageEntry* out);
// Offset of the entry after the one at `at`; false when it would pass 4 GiB.
bool NextEntryOffset(uint32_t at, uint32_t* next);

// Bytes the installed files take: the unpacked size of each entry where it
// is not 0 and its stored size otherwise, summed modulo 2^32 over every entry
// up to and including the terminator (the first entry with stored size 0,
// which adds its unpacked size). A list cut short by the end of the file ends
// with its last whole entry.
uint32_t RequiredSize(const ByteSource& src, const DirectoryHeader& header);

// Whether the package's names may become paths: its saver name without the
// trailing blanks, and the name field of every content entry (index 3 on)
// before the terminator, follow the installation record's naming rules.
bool PackageNamesValid(const ByteSource& src, const DirectoryHeader& header);

// Copies storedSize bytes from `offset` in 2,048-byte blocks through write;
// check runs after the first block and each time the running total passes a
// further 102,400 bytes, and a true answer stops the copy. A source that ends
// early gives fewer bytes. Returns the number of bytes written.
typedef bool (*WriteFn)(void* ctx, const void* buf, uint32_t n);
typedef bool (*CheckFn)();
uint32_t CopyStoredBytes(const ByteSource& src, uint32_t offset, uint32_t storedSize,
                         WriteFn write, void* writeCtx, CheckFn check, char* buffer);
