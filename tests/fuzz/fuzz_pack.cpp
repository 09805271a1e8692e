// libFuzzer target for the package writer's readers: what `mvlf-pack list`
// shows, what `mvlf-pack extract` writes and what `mvlf-pack verify` finds,
// for any package file. The input is the package.
//
// Aborts when an installed name could leave the extraction folder, when an
// extracted file differs from the entry's content as the in-memory reader
// gives it, when that content is not the entry's bytes inside the file
// (stored) or not its declared size (compressed), or when a package that
// extract accepts has a compressed entry whose expansion depends on the
// entry expanded before it (the ring bytes a stream finds at its start).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lzenc.h"
#include "lzhuf.h"
#include "pack_reader_seam.h"

namespace {

void Require(bool ok) {
  if (!ok) abort();
}

// Compressed entries expand to at most this much here.
const uint32_t kUnpackedCap = 2048;
// Entries extracted per input; the list covers them all.
const size_t kExtracted = 6;

std::string ScratchFile() {
  static std::string path;
  if (path.empty()) {
    const char* tmp = getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/mvlf-fuzz-pack-" + std::to_string(getpid());
  }
  return path;
}

// The entry's stream expanded by the installer's decoder right after a
// stream of 30 copies of `before`, which fill the ring positions a stream
// may find from the entry before it.
PackBytes ExpandAfter(const PackBytes& package, const ListedEntry& e, uint32_t declared,
                      unsigned char before) {
  struct Reader {
    const uint8_t* p;
    size_t left;
    static unsigned long Read(void* h, unsigned char* d, unsigned long c) {
      Reader& r = *static_cast<Reader*>(h);
      unsigned long n = c < r.left ? c : static_cast<unsigned long>(r.left);
      memcpy(d, r.p, n);
      r.p += n;
      r.left -= n;
      return n;
    }
  };
  struct Sink {
    static unsigned long Write(void* h, const unsigned char* d, unsigned long c) {
      static_cast<PackBytes*>(h)->insert(static_cast<PackBytes*>(h)->end(), d, d + c);
      return c;
    }
  };
  lzenc::SymbolWriter w;
  for (int i = 0; i < 30; ++i) w.Literal(before);
  PackBytes prime = w.Finish(), ignored, out;
  Reader r = {prime.data(), prime.size()};
  lzhuf::Expand({Reader::Read, &r}, {Sink::Write, &ignored}, 30, static_cast<unsigned long>(prime.size()),
                nullptr, nullptr);
  r = {package.data() + e.offset, e.storedSize};
  lzhuf::Expand({Reader::Read, &r}, {Sink::Write, &out}, declared, e.storedSize, nullptr, nullptr);
  return out;
}

bool ReadBack(const std::string& path, PackBytes* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  unsigned char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  fclose(f);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PackBytes package(data, data + size);
  std::string saverName;
  std::vector<ListedEntry> entries;
  if (!SeamList(package, &saverName, &entries)) return 0;
  SeamVerify(package);
  bool extracts = SeamExtractRefusals(package).empty();

  for (size_t i = 0; i < entries.size(); ++i) {
    const ListedEntry& e = entries[i];
    Require(e.storedSize != 0);
    if (!e.named) continue;
    // The name goes straight under the extraction folder.
    Require(!e.name.empty() && e.name != "." && e.name != "..");
    Require(e.name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos);
    if (i >= kExtracted) continue;

    PackBytes content;
    Require(SeamContent(package, i, kUnpackedCap, &content));
    if (e.unpackedSize == 0) {
      uint64_t end = static_cast<uint64_t>(e.offset) + e.storedSize;
      if (end > size) end = size;
      size_t begin = e.offset < size ? e.offset : size;
      Require(content.size() == (end > begin ? end - begin : 0) &&
              (content.empty() || memcmp(content.data(), data + begin, content.size()) == 0));
    } else {
      uint32_t declared = e.unpackedSize < kUnpackedCap ? e.unpackedSize : kUnpackedCap;
      Require(content.size() == declared);
      // Accepted streams lie inside the file and never copy ring bytes they
      // did not write.
      if (extracts)
        Require(ExpandAfter(package, e, declared, 'x') == content &&
                ExpandAfter(package, e, declared, 0xE5) == content);
    }

    std::string path = ScratchFile();
    uint64_t written = 0;
    Require(SeamExtract(package, i, kUnpackedCap, path, &written));
    PackBytes file;
    Require(ReadBack(path, &file));
    Require(written == file.size() && file == content);
  }
  unlink(ScratchFile().c_str());
  return 0;
}
