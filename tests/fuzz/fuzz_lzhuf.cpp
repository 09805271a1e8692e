// libFuzzer target for the decoder: arbitrary streams, stored sizes and
// declared sizes, with short reads, failing writes and stops at check
// points driven by the input. Aborts when the decoder breaks a promise:
// more output than declared, reads past the stored size or beyond 16 KB,
// blocks of the wrong size, or a result that disagrees with what happened.
//
// A complete run over a stream that is all there (no read comes back empty)
// must also give the same bytes as the plain decoder of the benchmark.
//
// Everything stays in memory and the declared size is capped by a size
// class from the flags, so that most runs take a fraction of a millisecond:
//   small   below 4,096 bytes (all but two of the sixteen values of the
//           class bits);
//   large   below 40,000 bytes: two full output blocks and a short one, and
//           enough symbols for the tree to be rebuilt (flags & 0x78 == 0x70);
//   huge    102,369 to 102,432 bytes, ending right around the second check
//           point at 102,400, where a last match may cross it
//           (flags & 0x78 == 0x78).
//
// Input: flags (1 byte: 1 short reads, 2 a short write, 4 a stop, 0x78 the
// size class), declared size (u32 LE), stored size (u32 LE), a parameter
// byte, then the stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <vector>

#include "lzenc.h"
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
  // The whole asked range must be writable: touch its end (and the bytes
  // after the delivered ones) instead of filling it, which would cost 16 KB
  // per short read.
  if (count > n) {
    std::memset(buf + n, 0xA5, count - n < 16 ? count - n : 16);
    buf[count - 1] = 0xA5;
  }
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

// The plain decoder's output for `stream` expanded to `declared` bytes, read
// from and written to memory streams.
std::vector<unsigned char> PlainDecode(const uint8_t* stream, size_t size, unsigned long declared) {
  static const uint8_t kNothing = 0;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(size ? stream : &kNothing), size ? size : 1, "rb");
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  Require(in && out);
  ReferenceDecode(in, out, declared, static_cast<unsigned long>(size));
  std::fclose(in);
  Require(std::fclose(out) == 0);
  std::vector<unsigned char> result(text, text + length);
  std::free(text);
  return result;
}

// Both decoders keep the ring's last 30 bytes from one stream to the next,
// and a stream's first match may reach into them. A stream of 30 literals
// overwrites exactly those positions, whatever they held, so expanding it
// with both decoders puts their rings in step.
void PrimeRings() {
  static const std::vector<unsigned char> kStream = [] {
    lzenc::SymbolWriter w;
    for (unsigned i = 0; i < 30; ++i) w.Literal(static_cast<unsigned char>(0xC1 + i * 7));
    return w.Finish();
  }();
  struct Mem {
    const unsigned char* p;
    size_t left;
    std::vector<unsigned char> out;
    static unsigned long Read(void* h, unsigned char* d, unsigned long c) {
      Mem& m = *static_cast<Mem*>(h);
      unsigned long n = c < m.left ? c : static_cast<unsigned long>(m.left);
      std::memcpy(d, m.p, n);
      m.p += n;
      m.left -= n;
      return n;
    }
    static unsigned long Write(void* h, const unsigned char* d, unsigned long c) {
      static_cast<Mem*>(h)->out.insert(static_cast<Mem*>(h)->out.end(), d, d + c);
      return c;
    }
  };
  Mem m = {kStream.data(), kStream.size(), {}};
  lzhuf::Input in = {Mem::Read, &m};
  lzhuf::Output out = {Mem::Write, &m};
  lzhuf::Expand(in, out, 30, static_cast<unsigned long>(kStream.size()), nullptr, nullptr);
  std::vector<unsigned char> plain = PlainDecode(kStream.data(), kStream.size(), 30);
  Require(m.out.size() == 30 && m.out == plain);
  for (unsigned i = 0; i < 30; ++i) Require(plain[i] == static_cast<unsigned char>(0xC1 + i * 7));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  uint8_t flags = data[0];
  uint32_t declared = Le32(data + 1);
  uint32_t stored = Le32(data + 5);
  uint8_t param = data[9];
  // Keep runs short (see the top), except for the "negative" sizes, which
  // must decode nothing.
  if (!(declared & 0x80000000u)) {
    switch (flags & 0x78) {
      case 0x78: declared = 102369 + declared % 64; break;
      case 0x70: declared %= 40000; break;
      default: declared %= 4096; break;
    }
  }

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
