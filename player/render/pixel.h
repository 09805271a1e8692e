// Premultiplied pixel arithmetic (internal), two channels at a time.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2_MATH__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "paint.h"

namespace render {
namespace detail {

// p * k / 255 per channel, rounded, k in 0..255.
inline Pixel Scale(Pixel p, uint32_t k) {
  uint32_t rb = (p & 0x00FF00FF) * k + 0x00800080;
  uint32_t ag = ((p >> 8) & 0x00FF00FF) * k + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// s over d.
inline Pixel Over(Pixel s, Pixel d) { return s + Scale(d, 255 - (s >> 24)); }

// x + y per channel, at most 255.
inline Pixel AddSat(Pixel x, Pixel y) {
  uint32_t rb = (x & 0x00FF00FF) + (y & 0x00FF00FF);
  uint32_t ag = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
  rb = (rb | ((rb >> 8) & 0x00010001) * 0xFF) & 0x00FF00FF;
  ag = (ag | ((ag >> 8) & 0x00010001) * 0xFF) & 0x00FF00FF;
  return rb | (ag << 8);
}

// a * (256 - w) + b * w, w in 0..256.
inline Pixel Lerp(Pixel a, Pixel b, uint32_t w) {
  uint32_t iw = 256 - w;
  uint32_t rb = (((a & 0x00FF00FF) * iw + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
  uint32_t ag = (((a >> 8) & 0x00FF00FF) * iw + ((b >> 8) & 0x00FF00FF) * w) & 0xFF00FF00;
  return rb | ag;
}

// Rounds v (|v| < 2^31) to the nearest integer, halves to even, without a
// change of the FPU's rounding mode (an i686 x87 build pays dearly for
// every truncating float-to-int conversion otherwise).
inline int RoundToInt(double v) {
#if defined(__SSE2_MATH__) || defined(__x86_64__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#elif defined(__i386__) && defined(__GNUC__)
  // The x87 unit's own store, in its default mode (to nearest, halves to
  // even), of v as a double in memory (rounded from the unit's wider format).
  int32_t i;
  __asm__("fldl %1\n\tfistpl %0" : "=m"(i) : "m"(v));
  return i;
#else
  return int(std::lrint(v));
#endif
}
inline int FloorToInt(double v) {
  if (!(v > -2e9 && v < 2e9)) return v > 0 ? 2000000000 : -2000000000;  // also NaN
  int i = RoundToInt(v);
  return double(i) > v ? i - 1 : i;
}

inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// A colour transform prepared for pixels.
struct PixelTransform {
  bool identity = true;
  bool alphaOnly = false;  // only a factor on alpha in 0..1: a scale of the premultiplied pixel
  uint32_t alphaScale = 255;
  int mul[4] = {256, 256, 256, 256};
  int add[4] = {0, 0, 0, 0};
  void Set(const ColorTransform& t);
  Pixel Apply(Pixel p) const;
};

}  // namespace detail
}  // namespace render
