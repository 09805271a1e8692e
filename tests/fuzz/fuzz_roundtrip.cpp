// libFuzzer target for the encoder and decoder together: any bytes, once
// compressed, expand to exactly those bytes, in blocks, within the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzenc.h"
#include "lzhuf.h"

namespace {

struct Mem {
  const unsigned char* data;
  size_t size;
  size_t pos;
};
std::vector<unsigned char> g_out;

unsigned long Read(void* h, unsigned char* buf, unsigned long count) {
  Mem& m = *static_cast<Mem*>(h);
  size_t n = count < m.size - m.pos ? count : m.size - m.pos;
  std::memcpy(buf, m.data + m.pos, n);
  m.pos += n;
  return static_cast<unsigned long>(n);
}

unsigned long Write(void*, const unsigned char* buf, unsigned long count) {
  g_out.insert(g_out.end(), buf, buf + count);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Repeating the input a few times makes long matches and far distances.
  std::vector<unsigned char> text;
  unsigned copies = size ? 1 + data[0] % 4 : 1;
  for (unsigned i = 0; i < copies; ++i) text.insert(text.end(), data, data + size);

  std::vector<unsigned char> stream = lzenc::Compress(text.data(), text.size());
  Mem in = {stream.data(), stream.size(), 0};
  g_out.clear();
  lzhuf::Input src = {Read, &in};
  lzhuf::Output dst = {Write, nullptr};
  lzhuf::End end;
  unsigned long produced = lzhuf::Expand(src, dst, static_cast<unsigned long>(text.size()),
                                         static_cast<unsigned long>(stream.size()), nullptr, &end);
  if (produced != text.size() || end != lzhuf::kComplete || g_out != text) std::abort();
  return 0;
}
