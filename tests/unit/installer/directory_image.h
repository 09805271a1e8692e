// Package directories built in memory at an offset of a buffer, for the
// tests of the directory reader and of the installer's rules over it.
#pragma once
#include <string.h>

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
  b.resize(d.base + DirectorySize(uint32_t(licence.size()), uint32_t(entries.size())), 0xEE);
  EncodeDirectoryHeader(licence.data(), uint16_t(licence.size()), name.c_str(), directX, count,
                        &b[d.base]);
  size_t at = d.base + kFixedDirectoryBytes + licence.size();
  for (const PackageEntry& e : entries) {
    EncodeEntry(e, &b[at]);
    at += kEntrySize;
  }
  if (terminator) EncodeEntry(PackageEntry(), &b[at]);
  else b.resize(at);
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
