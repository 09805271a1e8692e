// Writing and reading installer packages on the host: the stub's room for
// the directory, the directory bytes, the payload entries, and the saver
// data file. Used by mvlf-pack and its tests.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "package.h"

typedef std::vector<uint8_t> Bytes;

// What a stub offers for the directory.
struct StubInfo {
  ResourceLayout layout;
  uint32_t freeBytes;  // from the placeholder's data to the next byte in use
  bool canGrow;        // .rsrc is last in the file and in memory: it can be extended
};
bool AnalyseStub(const Bytes& stub, StubInfo* info, std::string* err);
// Moves the placeholder's data to the end of the resource section and
// extends the section so that `needed` bytes are free behind it.
bool GrowResourceSection(Bytes& stub, StubInfo* info, uint32_t needed, std::string* err);

uint32_t DirectorySize(uint32_t licenceLength, uint32_t entryCount);

// Licence text as the edit control wants it: lone LF line ends become CR LF.
std::string LicenceTextFromFile(const std::string& fileText);

struct ContentFile {
  Bytes data;
  std::string nameField;  // up to 16 characters; blank-padded when written
  bool compress = false;  // store as an LZHUF stream (unpacked size = the data's size)
  bool onlyIfSmaller = false;  // with compress: store as is when the stream is not smaller
};
struct BuildRequest {
  Bytes stub;
  std::string saverName;
  std::string licence;  // already converted; empty for none
  bool directX = false;
  std::vector<ContentFile> entries;  // engine, data file, uninstaller, content...
};
// The name field for a content file: its extension in capitals ("" without one).
std::string DefaultNameField(const std::string& path);

// Appends one entry's data to the package and fills its directory record.
// The one place where entry bytes are written.
bool WriteEntry(Bytes& package, const ContentFile& file, PackageEntry* entry, std::string* err);

bool BuildPackage(const BuildRequest& request, Bytes* package, std::string* err);

struct ParsedPackage {
  StubInfo stub;
  DirectoryHeader header;
  std::string licence;
  std::vector<PackageEntry> entries;  // up to the terminator
  bool terminated = false;            // the list ended with a zero entry inside the file
};
bool ParsePackage(const Bytes& package, ParsedPackage* parsed, std::string* err);

std::string EntryRole(unsigned index);
std::string NameFieldText(const PackageEntry& entry);  // the 16 bytes, trailing blanks cut
// The file name the installer gives entry `index` (no folder). False when the
// name would not be a plain file name (a separator, "." or ".."), which an
// extraction must refuse.
bool InstalledFileName(unsigned index, const char* saverName, const PackageEntry& entry,
                       std::string* name, std::string* err);
// The bytes of a stored entry that lie inside the package (fewer when it runs
// past the end). Compressed entries are refused.
bool ReadEntryData(const Bytes& package, const PackageEntry& entry, Bytes* data, std::string* err);
// The installed file's content: a stored entry's bytes as ReadEntryData gives
// them, a compressed entry expanded (from the bytes inside the package) as
// the installer expands it.
bool ReadEntryContent(const Bytes& package, const PackageEntry& entry, Bytes* data,
                      std::string* err);
// Writes the installed file's content, as ReadEntryContent gives it, to
// `path` without holding it in memory (a compressed entry may declare up to
// 4 GiB). *written is the number of bytes written.
bool ExtractEntryTo(const Bytes& package, const PackageEntry& entry, const std::string& path,
                    uint64_t* written, std::string* err);

// The saver data file: 654-byte header, 10,496-byte text block, padding to 11,194 bytes.
enum { kDataFileSize = 11194, kDataHeaderSize = 654, kDataTextSize = 10496 };
struct DataFileOptions {
  std::string name;
  std::string description;
  int scaleMode = 1;
  int sizePercent = 99;
  bool loop = true;
  bool mouseEndsSaver = false;
  int keyMode = 0;
  std::string movieKeys;
  int movieWidth = 800, movieHeight = 670;  // both 0: not given
  bool hasSound = false;
  std::string movieUrl;
};
// Refuses values outside the ranges the engine uses: scale mode 0 to 2, size
// 1 to 255 percent, key mode 0 to 2, a frame size given in both directions
// or in neither, and texts too long for their fields.
bool BuildDataFile(const DataFileOptions& options, Bytes* out, std::string* err);
