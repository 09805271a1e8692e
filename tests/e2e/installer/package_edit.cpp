#include "package_edit.h"

#include "install_fixture.h"
#include "package.h"

namespace inst {

bool MakeEditedPackage(const char* from, const char* name, const PackageEdit& edit,
                       uint32_t* entriesTotal) {
  std::string bytes;
  if (!e2e::ReadFileBytes(PackageFile((std::string(from) + ".exe").c_str()), &bytes)) return false;
  MemorySource mem = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  ByteSource src = MakeMemorySource(&mem);
  ResourceLayout layout;
  DirectoryHeader header;
  if (!LocatePackageDirectory(src, &layout) ||
      !ReadDirectoryHeader(src, layout.directoryOffset, &header))
    return false;
  // Edits keep every length, so the bytes never move under the reader.
  if (edit.setName) {
    std::string field = edit.saverName;
    field.resize(kDirectorySaverNameField, '\0');
    bytes.replace(header.licenceOffset + header.licenceLength, kDirectorySaverNameField, field);
  }
  uint32_t at = header.entriesOffset, total = 0;
  PackageEntry e;
  for (int index = 0; ReadEntry(src, at, &e); ++index, at += kEntrySize) {
    if (e.storedSize == 0) {
      if (edit.setTerminatorUnpacked)
        for (int i = 0; i < 4; ++i)
          bytes[at + 8 + i] = static_cast<char>(edit.terminatorUnpacked >> (8 * i));
      break;
    }
    total += e.unpackedSize != 0 ? e.unpackedSize : e.storedSize;
    if (index == edit.entry) bytes.replace(at + 12, kEntryNameField, edit.nameField, 0, kEntryNameField);
  }
  if (entriesTotal) *entriesTotal = total;
  e2e::MakeDirs("C:\\inst");
  return e2e::WriteFileBytes(std::string("C:\\inst\\") + name + ".exe", bytes);
}

}  // namespace inst
