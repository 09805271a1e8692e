// Hand-made variants of the built packages for the installer's end-to-end
// tests: the package directory found as the stub finds it, and edited in place.
#pragma once
#include <stdint.h>

#include <string>

namespace inst {

struct PackageEdit {
  bool setName = false;
  std::string saverName;  // written NUL-padded into the 260-byte field
  int entry = -1;         // entry whose 16-byte name field is replaced
  std::string nameField;  // exactly 16 bytes
  bool setTerminatorUnpacked = false;
  uint32_t terminatorUnpacked = 0;
};

// Writes C:\inst\<name>.exe from the built package `from` with `edit`
// applied; false when the package or its directory cannot be read.
// *entriesTotal (may be null) receives the required size of its entries
// before the terminator.
bool MakeEditedPackage(const char* from, const char* name, const PackageEdit& edit,
                       uint32_t* entriesTotal = nullptr);

}  // namespace inst
