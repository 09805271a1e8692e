// Package directories built in memory at an offset of a buffer, for the
// tests of the directory reader and of the installer's rules over it.
#pragma once
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_pe.h"
#include "package.h"

namespace dirimage {

using fakepe::Bytes;

// A directory at `base` of a buffer: licence, name, DirectX word, count, entries.
struct DirectoryImage {
  Bytes bytes;
  uint32_t base;
};

inline DirectoryImage MakeDirectory(const std::string& licence, const std::string& name, uint32_t directX,
                                    uint16_t count, const std::vector<PackageEntry>& entries,
                                    bool terminator = true) {
  DirectoryImage d;
  d.base = 100;
  Bytes& b = d.bytes;
  b.assign(d.base, 0x55);
  fakepe::Put16(b, b.size(), uint32_t(licence.size()));
  b.insert(b.end(), licence.begin(), licence.end());
  Bytes field(kSaverNameField, 0);
  memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
  b.insert(b.end(), field.begin(), field.end());
  size_t at = b.size();
  fakepe::Put32(b, at, directX);
  fakepe::Put32(b, at + 4, 0x00FF0000u);
  fakepe::Put32(b, at + 8, 0);
  fakepe::Put16(b, at + 12, 0);
  fakepe::Put16(b, at + 14, count);
  for (const PackageEntry& e : entries) {
    at = b.size();
    fakepe::Put32(b, at, e.offset);
    fakepe::Put32(b, at + 4, e.storedSize);
    fakepe::Put32(b, at + 8, e.unpackedSize);
    b.insert(b.end(), e.name, e.name + kEntryNameField);
  }
  if (terminator) b.resize(b.size() + kEntrySize, 0);
  return d;
}

inline PackageEntry Entry(uint32_t offset, uint32_t stored, uint32_t unpacked, const char* name = ".SWF") {
  PackageEntry e;
  e.offset = offset;
  e.storedSize = stored;
  e.unpackedSize = unpacked;
  memset(e.name, ' ', sizeof e.name);
  memcpy(e.name, name, strlen(name));
  return e;
}

inline bool ReadHeader(const DirectoryImage& d, DirectoryHeader* h) {
  MemorySource mem = {d.bytes.data(), d.bytes.size()};
  return ReadDirectoryHeader(MakeMemorySource(&mem), d.base, h);
}


}  // namespace dirimage
