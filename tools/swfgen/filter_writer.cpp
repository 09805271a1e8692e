#include "filter_writer.h"

#include <cmath>
#include <cstring>

namespace swfw {

namespace {

void U8(std::vector<uint8_t>* out, unsigned v) { out->push_back(static_cast<uint8_t>(v)); }
void U16(std::vector<uint8_t>* out, unsigned v) { U8(out, v & 255), U8(out, v >> 8 & 255); }
void U32(std::vector<uint8_t>* out, uint32_t v) { U16(out, v & 0xFFFF), U16(out, v >> 16); }
void Float(std::vector<uint8_t>* out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  U32(out, v);
}
void Fixed16(std::vector<uint8_t>* out, double v) { U32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536)))); }
void Fixed8(std::vector<uint8_t>* out, double v) { U16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 256)))); }
void Rgba(std::vector<uint8_t>* out, Color c) { U8(out, c.r), U8(out, c.g), U8(out, c.b), U8(out, c.a); }

}  // namespace

FilterList& FilterList::ColorMatrix(const std::vector<float>& m) {
  ++count_;
  U8(&body_, 6);
  for (size_t i = 0; i < 20; ++i) Float(&body_, i < m.size() ? m[i] : 0.f);
  return *this;
}

FilterList& FilterList::Convolution(int columns, int rows, const std::vector<float>& matrix, float divisor,
                                    float bias, Color outside, bool clamp, bool preserveAlpha) {
  ++count_;
  U8(&body_, 5);
  U8(&body_, static_cast<unsigned>(columns));
  U8(&body_, static_cast<unsigned>(rows));
  Float(&body_, divisor);
  Float(&body_, bias);
  for (size_t i = 0; i < static_cast<size_t>(columns * rows); ++i) Float(&body_, i < matrix.size() ? matrix[i] : 0.f);
  Rgba(&body_, outside);
  U8(&body_, (clamp ? 2u : 0u) | (preserveAlpha ? 1u : 0u));
  return *this;
}

void FilterList::Tail(const FilterLook& look) {
  Fixed16(&body_, look.blurX);
  Fixed16(&body_, look.blurY);
  Fixed16(&body_, look.angle);
  Fixed16(&body_, look.distance);
  Fixed8(&body_, look.strength);
  // Inner, knockout, composite source (always), on top, passes (4 bits).
  unsigned flags = (look.place == FilterPlace::kInner ? 0x80u : 0u) | (look.knockout ? 0x40u : 0u) | 0x20u |
                   (look.place == FilterPlace::kFull ? 0x10u : 0u);
  flags |= static_cast<unsigned>(look.passes) & 15u;
  U8(&body_, flags);
}

FilterList& FilterList::Bevel(Color shadow, Color highlight, const FilterLook& look) {
  ++count_;
  U8(&body_, 3);
  Rgba(&body_, shadow);
  Rgba(&body_, highlight);
  Tail(look);
  return *this;
}

void FilterList::Gradient(int kind, const std::vector<Stop>& stops, const FilterLook& look) {
  ++count_;
  U8(&body_, static_cast<unsigned>(kind));
  U8(&body_, static_cast<unsigned>(stops.size()));
  for (const Stop& s : stops) Rgba(&body_, s.color);
  for (const Stop& s : stops) U8(&body_, s.ratio);
  Tail(look);
}

FilterList& FilterList::GradientGlow(const std::vector<Stop>& stops, const FilterLook& look) {
  Gradient(4, stops, look);
  return *this;
}

FilterList& FilterList::GradientBevel(const std::vector<Stop>& stops, const FilterLook& look) {
  Gradient(7, stops, look);
  return *this;
}

std::vector<uint8_t> FilterList::Bytes() const {
  std::vector<uint8_t> out;
  U8(&out, static_cast<unsigned>(count_));
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

std::vector<uint8_t> ScalingGrid(uint16_t character, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
  std::vector<uint8_t> out;
  U16(&out, character);
  // RECT: a 5-bit field size, then xmin, xmax, ymin, ymax as signed fields of that size.
  const int32_t v[4] = {xmin, xmax, ymin, ymax};
  int bits = 1;
  for (int32_t x : v)
    while (bits < 31 && (x < -(1 << (bits - 1)) || x >= (1 << (bits - 1)))) ++bits;
  uint64_t acc = 0;
  int have = 0;
  auto put = [&](uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc = acc << 1 | (value >> i & 1);
      if (++have == 8) out.push_back(static_cast<uint8_t>(acc)), acc = 0, have = 0;
    }
  };
  put(static_cast<uint32_t>(bits), 5);
  for (int32_t x : v) put(static_cast<uint32_t>(x), bits);
  if (have) put(0, 8 - have);
  return out;
}

}  // namespace swfw
