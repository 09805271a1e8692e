#include "png_writer.h"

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

}  // namespace swfw
