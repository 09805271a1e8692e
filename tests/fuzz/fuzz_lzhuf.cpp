// libFuzzer target for the decoder: arbitrary streams, stored sizes and
// declared sizes, with short reads, failing writes and stops at check
// points driven by the input. Aborts when the decoder breaks a promise:
// more output than declared, reads past the stored size or beyond 16 KB,
// blocks of the wrong size, or a result that disagrees with what happened.
//
// A complete run over a stream that is all there (no read comes back empty)
// must also give the same bytes as the plain decoder of the benchmark.
//
// Input: flags (1 byte: short reads, a short write, a stop, a large size), declared size (u32 LE), stored size (u32 LE),
// a parameter byte, then the stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <vector>

#include "lzhuf.h"
#include "reference.h"

namespace {

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
  unsigned chunk;  // 0: whole reads
  unsigned long delivered;
};

struct Sink {
  std::vector<unsigned char> bytes;
  unsigned long written;
  unsigned long blocks;
  unsigned long failAt;  // block number that goes in short (0: none)
};

struct Checks {
  unsigned long count;
  unsigned long stopAt;  // 0: never stop
};

Source g_src;
Sink g_sink;
Checks g_checks;
unsigned long g_stored;
unsigned long g_declared;

void Require(bool ok) {
  if (!ok) std::abort();
}

unsigned long Read(void*, unsigned char* buf, unsigned long count) {
  Require(count <= lzhuf::kBlockSize);
  Require(g_src.delivered + count <= g_stored);  // never asks past the stored size
  size_t left = g_src.size - g_src.pos;
  size_t n = count < left ? count : left;
  if (g_src.chunk && n > g_src.chunk) n = g_src.chunk;
  std::memcpy(buf, g_src.data + g_src.pos, n);
  std::memset(buf + n, 0xA5, count - n);  // the rest of the asked range must be writable
  g_src.pos += n;
  g_src.delivered += n;
  return static_cast<unsigned long>(n);
}

unsigned long Write(void*, const unsigned char* buf, unsigned long count) {
  Require(count > 0 && count <= lzhuf::kBlockSize);
  volatile unsigned char sum = 0;
  for (unsigned long i = 0; i < count; ++i) sum = sum + buf[i];  // the block must be readable
  ++g_sink.blocks;
  // Every block but the last is full.
  Require(g_sink.written + count == g_declared || count == lzhuf::kBlockSize);
  if (g_sink.failAt && g_sink.blocks == g_sink.failAt) return count / 2;
  g_sink.written += count;
  Require(g_sink.written <= g_declared);
  g_sink.bytes.insert(g_sink.bytes.end(), buf, buf + count);
  return count;
}

bool Check() {
  ++g_checks.count;
  return g_checks.stopAt && g_checks.count >= g_checks.stopAt;
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The plain decoder's output for `stream` expanded to `declared` bytes.
std::vector<unsigned char> PlainDecode(const uint8_t* stream, size_t size, unsigned long declared) {
  std::vector<unsigned char> result;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(stream), size ? size : 1, "rb");
  std::FILE* out = std::tmpfile();
  Require(in && out);
  ReferenceDecode(in, out, declared, static_cast<unsigned long>(size));
  std::rewind(out);
  int c;
  while ((c = std::getc(out)) != EOF) result.push_back(static_cast<unsigned char>(c));
  std::fclose(in);
  std::fclose(out);
  return result;
}

// Both decoders keep the ring's last bytes from one stream to the next;
// expanding the same stream of over 4,096 bytes makes them equal.
void PrimeRings() {
  static const uint8_t kPrime[64] = {0x5A, 0xC3, 0x11, 0x9E, 0x77, 0x02, 0xE8, 0x4B};
  unsigned long n = sizeof kPrime, declared = 8192;
  struct Buf {
    static unsigned long Read(void* h, unsigned char* d, unsigned long c) {
      unsigned long n = c < sizeof kPrime ? c : sizeof kPrime;
      std::memcpy(d, h, n);
      return n;
    }
    static unsigned long Write(void*, const unsigned char*, unsigned long c) { return c; }
  };
  lzhuf::Input in = {Buf::Read, const_cast<uint8_t*>(kPrime)};
  lzhuf::Output out = {Buf::Write, nullptr};
  lzhuf::Expand(in, out, declared, n, nullptr, nullptr);
  PlainDecode(kPrime, n, declared);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  uint8_t flags = data[0];
  uint32_t declared = Le32(data + 1);
  uint32_t stored = Le32(data + 5);
  uint8_t param = data[9];
  // Keep runs short: sizes below 64 KB, or below 256 KB (two check points
  // and more) when flag 8 is set, except the "negative" ones, which must
  // decode nothing.
  if (!(declared & 0x80000000u)) declared &= (flags & 8) ? 0x3FFFF : 0xFFFF;

  // Compared with the plain decoder: runs with no stop or short write over
  // a stream that is all there.
  bool compare = !(flags & 6) && stored <= size - 10 && declared != 0 && !(declared & 0x80000000u);
  if (compare) PrimeRings();
  g_src = Source{data + 10, size - 10, 0, (flags & 1) ? 1u + param % 7 : 0u, 0};
  g_sink = Sink{{}, 0, 0, (flags & 2) ? 1u + param % 4 : 0u};
  g_checks = Checks{0, (flags & 4) ? 1u + param % 6 : 0u};
  g_stored = stored;
  g_declared = declared;

  lzhuf::Input in = {Read, nullptr};
  lzhuf::Output out = {Write, nullptr};
  lzhuf::End end;
  unsigned long produced = lzhuf::Expand(in, out, declared, stored, Check, &end);

  if (declared == 0 || (declared & 0x80000000u)) {
    Require(produced == 0 && end == lzhuf::kComplete && g_src.delivered == 0 &&
            g_sink.blocks == 0 && g_checks.count == 0);
    return 0;
  }
  Require(produced <= declared);
  switch (end) {
    case lzhuf::kComplete:
      // The first check point follows the first symbol; a write that fails
      // on that symbol's block ends the run before it, so only here and on
      // a stop is a check certain.
      Require(g_checks.count >= 1);
      Require(produced == declared && g_sink.written == declared);
      Require(g_checks.count == (declared + lzhuf::kCheckInterval - 1) / lzhuf::kCheckInterval);
      if (compare) Require(g_sink.bytes == PlainDecode(data + 10, stored, declared));
      break;
    case lzhuf::kStopped:
      Require(g_checks.stopAt && g_checks.count == g_checks.stopAt);
      Require(g_sink.written % lzhuf::kBlockSize == 0 || g_sink.written == declared);
      break;
    case lzhuf::kShortWrite:
      Require(g_sink.failAt && g_sink.blocks == g_sink.failAt);
      break;
  }
  return 0;
}
