// The package writer's list and extract readers as the pack target drives
// them, in one place, so that the target follows mvlf-pack when they move.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> PackBytes;

struct ListedEntry {
  uint32_t offset, storedSize, unpackedSize;
  bool named;        // extract would write it (a plain file name)
  std::string name;  // the installed file name when named
};

// What `mvlf-pack list` reads from a package; false when it refuses it.
bool SeamList(const PackBytes& package, std::string* saverName, std::vector<ListedEntry>* entries);

// `mvlf-pack extract` for entry `index` into the file at path, with a
// compressed entry's declared size capped at `unpackedCap` bytes (the
// decoder stops there as at any declared size) so that a run stays short.
// *written is the byte count written.
bool SeamExtract(const PackBytes& package, size_t index, uint32_t unpackedCap,
                 const std::string& path, uint64_t* written);

// Why `mvlf-pack extract` refuses the package and writes nothing (a damaged
// structure or stream, a name that is not a plain file name); empty when it
// extracts every entry.
std::vector<std::string> SeamExtractRefusals(const PackBytes& package);

// The problems `mvlf-pack verify` reports.
std::vector<std::string> SeamVerify(const PackBytes& package);

// The same entry's content in memory, as the in-memory reader gives it.
bool SeamContent(const PackBytes& package, size_t index, uint32_t unpackedCap, PackBytes* content);
