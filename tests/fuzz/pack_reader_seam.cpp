#include "pack_reader_seam.h"

#include "checks.h"
#include "packwriter.h"

namespace {
bool Entry(const PackBytes& package, size_t index, uint32_t cap, PackageEntry* e) {
  ParsedPackage p;
  std::string err;
  if (!ParsePackage(package, &p, &err) || index >= p.entries.size()) return false;
  *e = p.entries[index];
  if (e->unpackedSize > cap) e->unpackedSize = cap;
  return true;
}
}  // namespace

bool SeamList(const PackBytes& package, std::string* saverName, std::vector<ListedEntry>* entries) {
  ParsedPackage p;
  std::string err;
  if (!ParsePackage(package, &p, &err)) return false;
  *saverName = p.header.saverName;
  entries->clear();
  for (size_t i = 0; i < p.entries.size(); ++i) {
    const PackageEntry& e = p.entries[i];
    ListedEntry l = {e.offset, e.storedSize, e.unpackedSize, false, std::string()};
    l.named = InstalledFileName(static_cast<unsigned>(i), p.header.saverName, e, &l.name, &err);
    NameFieldText(e);
    EntryRole(static_cast<unsigned>(i));
    entries->push_back(l);
  }
  return true;
}

bool SeamExtract(const PackBytes& package, size_t index, uint32_t unpackedCap,
                 const std::string& path, uint64_t* written) {
  PackageEntry e;
  std::string err;
  return Entry(package, index, unpackedCap, &e) && ExtractEntryTo(package, e, path, written, &err);
}

bool SeamContent(const PackBytes& package, size_t index, uint32_t unpackedCap, PackBytes* content) {
  PackageEntry e;
  std::string err;
  return Entry(package, index, unpackedCap, &e) && ReadEntryContent(package, e, content, &err);
}

std::vector<std::string> SeamExtractRefusals(const PackBytes& package) {
  ParsedPackage p;
  std::string err;
  if (!ParsePackage(package, &p, &err)) return {err};
  std::vector<std::string> refusals = IntegrityProblems(package, p);
  for (size_t i = 0; i < p.entries.size(); ++i) {
    std::string name;
    if (!InstalledFileName(static_cast<unsigned>(i), p.header.saverName, p.entries[i], &name, &err))
      refusals.push_back(err);
  }
  return refusals;
}

std::vector<std::string> SeamVerify(const PackBytes& package) { return VerifyPackage(package).problems; }
