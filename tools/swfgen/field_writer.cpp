#include "field_writer.h"

#include <zlib.h>

namespace swfw {

std::string Png(int width, int height, const std::vector<uint32_t>& rgb) {
  auto u32 = [](std::string* s, uint32_t v) {
    for (int i = 3; i >= 0; --i) *s += static_cast<char>(v >> (8 * i));
  };
  auto chunk = [&](std::string* out, const char* type, const std::string& data) {
    u32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    *out += body;
    u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      uint32_t c = rgb[static_cast<size_t>(y * width + x)];
      raw += static_cast<char>(c >> 16), raw += static_cast<char>(c >> 8), raw += static_cast<char>(c);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(&z[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  z.resize(size);
  std::string ihdr;
  u32(&ihdr, static_cast<uint32_t>(width));
  u32(&ihdr, static_cast<uint32_t>(height));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(&png, "IHDR", ihdr);
  chunk(&png, "IDAT", z);
  chunk(&png, "IEND", "");
  return png;
}

std::vector<uint8_t> EditTextBody(uint16_t id, int width, int height, uint8_t flags1, uint8_t flags2,
                                  const std::string& variable, const std::string& initial) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  // The bounds: a RECT of 16-bit fields, 0, width, 0, height twips.
  uint32_t bits = 0;
  int n = 0;
  auto put = [&](uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) {
      bits = bits << 1 | ((v >> i) & 1);
      if (++n == 8) b.push_back(static_cast<uint8_t>(bits)), bits = 0, n = 0;
    }
  };
  put(16, 5);
  put(0, 16), put(static_cast<uint32_t>(width * 20), 16), put(0, 16), put(static_cast<uint32_t>(height * 20), 16);
  if (n) put(0, 8 - n);
  b.push_back(static_cast<uint8_t>(flags1 | 0x04 | (initial.empty() ? 0 : 0x80)));
  b.push_back(flags2);
  b.insert(b.end(), {0x00, 0x00, 0x00, 0xFF});
  b.insert(b.end(), variable.begin(), variable.end());
  b.push_back(0);
  if (!initial.empty()) {
    b.insert(b.end(), initial.begin(), initial.end());
    b.push_back(0);
  }
  return b;
}

}  // namespace swfw
