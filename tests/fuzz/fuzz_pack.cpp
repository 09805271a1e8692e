// libFuzzer target for the package writer's readers: what `mvlf-pack list`
// shows, what `mvlf-pack extract` writes and what `mvlf-pack verify` finds,
// for any package file. The input is the package.
//
// Aborts when an installed name could leave the extraction folder, when an
// extracted file differs from the entry's content as the in-memory reader
// gives it after the same previous stream, when that content is not the entry's bytes inside the file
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

// The decoder keeps the ring's last 30 bytes from one stream to the next,
// and a stream's first match may reach into them, as in the installer. A
// stream of 30 copies of `before` sets them, whatever they held.
void PrimeRing(unsigned char before) {
  static PackBytes streams[256];
  PackBytes& prime = streams[before];
  if (prime.empty()) {
    lzenc::SymbolWriter w;
    for (int i = 0; i < 30; ++i) w.Literal(before);
    prime = w.Finish();
  }
  struct Stream {
    const uint8_t* p;
    size_t left;
    static unsigned long Read(void* h, unsigned char* d, unsigned long c) {
      Stream& r = *static_cast<Stream*>(h);
      unsigned long n = c < r.left ? c : static_cast<unsigned long>(r.left);
      memcpy(d, r.p, n);
      r.p += n;
      r.left -= n;
      return n;
    }
    static unsigned long Write(void*, const unsigned char*, unsigned long c) { return c; }
  };
  Stream r = {prime.data(), prime.size()};
  lzhuf::Expand({Stream::Read, &r}, {Stream::Write, nullptr}, 30,
                static_cast<unsigned long>(prime.size()), nullptr, nullptr);
}

// The entry's content as the in-memory reader gives it after `before`.
PackBytes ContentAfter(const PackBytes& package, size_t index, unsigned char before) {
  PackBytes content;
  PrimeRing(before);
  Require(SeamContent(package, index, kUnpackedCap, &content));
  return content;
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

    PackBytes content = ContentAfter(package, i, 'x');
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
      if (extracts) Require(ContentAfter(package, i, 0xE5) == content);
    }

    // The extracted file, after the same ring bytes.
    std::string path = ScratchFile();
    uint64_t written = 0;
    PrimeRing('x');
    Require(SeamExtract(package, i, kUnpackedCap, path, &written));
    PackBytes file;
    Require(ReadBack(path, &file));
    Require(written == file.size() && file == content);
  }
  unlink(ScratchFile().c_str());
  return 0;
}
