#include "sorenson.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "video_bits.h"

namespace player {
namespace video {

namespace {

// Each code is (length << 12 | code); symbols are the positions.
#define C(len, code) static_cast<uint16_t>((len) << 12 | (code))
const uint16_t kMcbpcIntra[] = {C(1, 1), C(3, 1), C(3, 2), C(3, 3), C(4, 1), C(6, 1), C(6, 2), C(6, 3), C(9, 1)};
const uint16_t kMcbpcInter[] = {
    C(1, 1), C(4, 3), C(4, 2), C(6, 5),     // inter
    C(3, 3), C(7, 7), C(7, 6), C(9, 5),     // inter with a new quantizer
    C(3, 2), C(7, 5), C(7, 4), C(8, 5),     // four vectors
    C(5, 3), C(8, 4), C(8, 3), C(7, 3),     // intra
    C(6, 4), C(9, 4), C(9, 3), C(9, 2),     // intra with a new quantizer
    C(9, 1)};                               // stuffing
const uint16_t kCbpy[] = {C(4, 3), C(5, 5), C(5, 4), C(4, 9), C(5, 3), C(4, 7), C(6, 2), C(4, 11),
                          C(5, 2), C(6, 3), C(4, 5), C(4, 10), C(4, 4), C(4, 8), C(4, 6), C(2, 3)};
const uint16_t kMvd[] = {C(1, 1),   C(2, 1),   C(3, 1),   C(4, 1),   C(6, 3),   C(7, 5),   C(7, 4),
                         C(7, 3),   C(9, 11),  C(9, 10),  C(9, 9),   C(10, 17), C(10, 16), C(10, 15),
                         C(10, 14), C(10, 13), C(10, 12), C(10, 11), C(10, 10), C(10, 9),  C(10, 8),
                         C(10, 7),  C(10, 6),  C(10, 5),  C(10, 4),  C(11, 7),  C(11, 6),  C(11, 5),
                         C(11, 4),  C(11, 3),  C(11, 2),  C(12, 3),  C(12, 2)};
// Events by last, then run, then level; how many levels each run has is in
// kLevels below.
const uint16_t kTcoef[] = {
    // last 0
    C(2, 0x2), C(4, 0xF), C(6, 0x15), C(7, 0x17), C(8, 0x1F), C(9, 0x25), C(9, 0x24), C(10, 0x21), C(10, 0x20),
    C(11, 0x7), C(11, 0x6), C(11, 0x20),
    C(3, 0x6), C(6, 0x14), C(8, 0x1E), C(10, 0xF), C(11, 0x21), C(12, 0x50),
    C(4, 0xE), C(8, 0x1D), C(10, 0xE), C(12, 0x51),
    C(5, 0xD), C(9, 0x23), C(10, 0xD),
    C(5, 0xC), C(9, 0x22), C(12, 0x52),
    C(5, 0xB), C(10, 0xC), C(12, 0x53),
    C(6, 0x13), C(10, 0xB), C(12, 0x54),
    C(6, 0x12), C(10, 0xA),
    C(6, 0x11), C(10, 0x9),
    C(6, 0x10), C(10, 0x8),
    C(7, 0x16), C(12, 0x55),
    C(7, 0x15), C(7, 0x14), C(8, 0x1C), C(8, 0x1B), C(9, 0x21), C(9, 0x20), C(9, 0x1F), C(9, 0x1E), C(9, 0x1D),
    C(9, 0x1C), C(9, 0x1B), C(9, 0x1A), C(11, 0x22), C(11, 0x23), C(12, 0x56), C(12, 0x57),
    // last 1
    C(4, 0x7), C(9, 0x19), C(11, 0x5),
    C(6, 0xF), C(11, 0x4),
    C(6, 0xE), C(6, 0xD), C(6, 0xC), C(7, 0x13), C(7, 0x12), C(7, 0x11), C(7, 0x10), C(8, 0x1A), C(8, 0x19),
    C(8, 0x18), C(8, 0x17), C(8, 0x16), C(8, 0x15), C(8, 0x14), C(8, 0x13), C(9, 0x18), C(9, 0x17), C(9, 0x16),
    C(9, 0x15), C(9, 0x14), C(9, 0x13), C(9, 0x12), C(9, 0x11), C(10, 0x7), C(10, 0x6), C(10, 0x5), C(10, 0x4),
    C(11, 0x24), C(11, 0x25), C(11, 0x26), C(11, 0x27), C(12, 0x58), C(12, 0x59), C(12, 0x5A), C(12, 0x5B),
    C(12, 0x5C), C(12, 0x5D), C(12, 0x5E), C(12, 0x5F),
    // escape
    C(7, 0x3)};
#undef C
const int kEvents = 102, kEscape = 102;
// Levels per run: runs 0..26 with last 0, runs 0..40 with last 1; runs not
// listed have one level.
const uint8_t kLevels0[] = {12, 6, 4, 3, 3, 3, 3, 2, 2, 2, 2};
const uint8_t kLevels1[] = {3, 2};
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

template <int kBits>
struct Lookup {
  uint8_t sym[1 << kBits];
  uint8_t len[1 << kBits];
  void Build(const uint16_t* codes, int count) {
    std::memset(len, 0, sizeof len);
    for (int i = 0; i < count; ++i) {
      int n = codes[i] >> 12, shift = kBits - n;
      uint32_t base = static_cast<uint32_t>(codes[i] & 0xFFF) << shift;
      for (uint32_t j = 0; j < (1u << shift); ++j) {
        sym[base + j] = static_cast<uint8_t>(i);
        len[base + j] = static_cast<uint8_t>(n);
      }
    }
  }
  int Read(BitReader& r) const {
    uint32_t v = r.Peek(kBits);
    if (!len[v]) return -1;
    r.Skip(len[v]);
    return sym[v];
  }
};

struct Tables {
  bool built = false;
  Lookup<9> mcbpcIntra, mcbpcInter;
  Lookup<6> cbpy;
  Lookup<12> mvd, tcoef;
  uint8_t last[kEvents], run[kEvents], level[kEvents];
  float cosine[8][8];  // [x][u]: C(u) / 2 * cos((2x + 1) u pi / 16)
};
Tables g_tables;

const Tables& T() {
  Tables& t = g_tables;
  if (t.built) return t;
  t.mcbpcIntra.Build(kMcbpcIntra, 9);
  t.mcbpcInter.Build(kMcbpcInter, 21);
  t.cbpy.Build(kCbpy, 16);
  t.mvd.Build(kMvd, 33);
  t.tcoef.Build(kTcoef, kEvents + 1);
  int k = 0;
  for (int last = 0; last < 2; ++last)
    for (int run = 0; run <= (last ? 40 : 26); ++run) {
      int n = last ? (run < 2 ? kLevels1[run] : 1) : (run < 11 ? kLevels0[run] : 1);
      for (int level = 1; level <= n; ++level, ++k) {
        t.last[k] = static_cast<uint8_t>(last);
        t.run[k] = static_cast<uint8_t>(run);
        t.level[k] = static_cast<uint8_t>(level);
      }
    }
  const double pi = 3.14159265358979323846;
  for (int x = 0; x < 8; ++x)
    for (int u = 0; u < 8; ++u)
      t.cosine[x][u] = static_cast<float>((u ? 0.5 : 0.5 / std::sqrt(2.0)) * std::cos((2 * x + 1) * u * pi / 16));
  t.built = true;
  return t;
}

bool Fail(const char** why, const char* text) {
  *why = text;
  return false;
}

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The 8x8 inverse DCT of in (rows of vertical frequency), rounded.
void Idct(const int* in, int* out) {
  const Tables& t = T();
  float rows[64];
  for (int v = 0; v < 8; ++v)
    for (int x = 0; x < 8; ++x) {
      float s = 0;
      for (int u = 0; u < 8; ++u) s += t.cosine[x][u] * static_cast<float>(in[v * 8 + u]);
      rows[v * 8 + x] = s;
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      float s = 0;
      for (int v = 0; v < 8; ++v) s += t.cosine[y][v] * rows[v * 8 + x];
      out[y * 8 + x] = static_cast<int>(s + 8192.5f) - 8192;
    }
}

// The transform coefficients of a block from index i on, dequantized.
bool Coefficients(BitReader& r, int* coef, int i, int quant, int version) {
  const Tables& t = T();
  for (;;) {
    int sym = t.tcoef.Read(r);
    if (sym < 0) return false;
    int last, run, level;
    if (sym == kEscape) {
      if (version == 0) {
        last = static_cast<int>(r.Get(1));
        run = static_cast<int>(r.Get(6));
        level = r.Signed(8);
        if (level == -128) return false;
      } else {
        bool wide = r.Get(1) != 0;
        last = static_cast<int>(r.Get(1));
        run = static_cast<int>(r.Get(6));
        level = r.Signed(wide ? 11 : 7);
      }
      if (level == 0) return false;
    } else {
      last = t.last[sym];
      run = t.run[sym];
      level = r.Get(1) ? -t.level[sym] : t.level[sym];
    }
    i += run;
    if (i > 63 || !r.ok()) return false;
    int a = std::abs(level);
    int v = quant * (2 * a + 1) - (quant % 2 == 0 ? 1 : 0);
    v = std::min(v, level < 0 ? 2048 : 2047);
    coef[kZigzag[i++]] = level < 0 ? -v : v;
    if (last) return true;
  }
}

int Median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// An 8x8 block of ref moved by a half-pel vector, the plane's edges
// extended beyond it.
void Predict(const uint8_t* ref, int pw, int ph, int x0, int y0, int mvx, int mvy, uint8_t* dst, int stride) {
  int ix = x0 + (mvx >> 1), iy = y0 + (mvy >> 1);
  int fx = mvx & 1, fy = mvy & 1;
  auto at = [&](int x, int y) {
    x = x < 0 ? 0 : x >= pw ? pw - 1 : x;
    y = y < 0 ? 0 : y >= ph ? ph - 1 : y;
    return static_cast<int>(ref[y * pw + x]);
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int sx = ix + x, sy = iy + y, a = at(sx, sy), v;
      if (fx && fy)
        v = (a + at(sx + 1, sy) + at(sx, sy + 1) + at(sx + 1, sy + 1) + 2) >> 2;
      else if (fx)
        v = (a + at(sx + 1, sy) + 1) >> 1;
      else if (fy)
        v = (a + at(sx, sy + 1) + 1) >> 1;
      else
        v = a;
      dst[y * stride + x] = static_cast<uint8_t>(v);
    }
}

// A luma vector to the chroma planes' (half size), its quarter positions
// rounded to half pixels.
int ChromaOne(int v) { return (v >> 1) | (v & 1); }
// The sum of four luma vectors to one chroma vector, sixteenths of a pixel
// rounded as H.263's four-vector mode does.
int ChromaFour(int sum) {
  static const uint8_t kRound[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  int a = std::abs(sum), v = 2 * (a >> 4) + kRound[a & 15];
  return sum < 0 ? -v : v;
}

}  // namespace

CodeTable McbpcIntraCodes() { return {kMcbpcIntra, 9}; }
CodeTable McbpcInterCodes() { return {kMcbpcInter, 21}; }
CodeTable CbpyCodes() { return {kCbpy, 16}; }
CodeTable MvdCodes() { return {kMvd, 33}; }
CodeTable TcoefCodes() { return {kTcoef, kEvents + 1}; }

bool SorensonDecoder::Decode(const uint8_t* data, size_t size, Picture* out, const char** why) {
  BitReader r(data, size);
  if (r.Get(17) != 1) return Fail(why, "no picture start code");
  int version = static_cast<int>(r.Get(5));
  if (version > 1) return Fail(why, "a bit stream version other than 0 and 1");
  r.Skip(8);  // temporal reference: the frame's place comes from the tag
  int w = 0, h = 0;
  switch (r.Get(3)) {
    case 0: w = static_cast<int>(r.Get(8)); h = static_cast<int>(r.Get(8)); break;
    case 1: w = static_cast<int>(r.Get(16)); h = static_cast<int>(r.Get(16)); break;
    case 2: w = 352; h = 288; break;
    case 3: w = 176; h = 144; break;
    case 4: w = 128; h = 96; break;
    case 5: w = 320; h = 240; break;
    case 6: w = 160; h = 120; break;
    default: return Fail(why, "a reserved picture size");
  }
  int type = static_cast<int>(r.Get(2));
  r.Skip(1);  // deblocking: advisory
  int quant = static_cast<int>(r.Get(5));
  while (r.ok() && r.Get(1)) r.Skip(8);  // extra information
  if (!r.ok()) return Fail(why, "the picture header is cut short");
  if (w == 0 || h == 0) return Fail(why, "a picture of no size");
  if (w > kMaxSide || h > kMaxSide) return Fail(why, "the picture is larger than the limit");
  if (type == 3) return Fail(why, "a reserved picture type");
  if (quant == 0) return Fail(why, "a quantizer of 0");
  bool inter = type != 0;
  // The reference is the last key or inter frame decoded whole, of this size.
  if (inter && (!haveRef_ || w != width_ || h != height_))
    return Fail(why, "an inter frame without the frame it builds on");
  if (!inter) haveRef_ = false;
  width_ = w;
  height_ = h;
  cur_.w = (w + 15) / 16 * 16;
  cur_.h = (h + 15) / 16 * 16;
  size_t luma = static_cast<size_t>(cur_.w) * cur_.h;
  cur_.y.resize(luma);
  cur_.cb.resize(luma / 4);
  cur_.cr.resize(luma / 4);
  if (!Macroblocks(r, inter, version, quant, why)) return false;
  out->width = w;
  out->height = h;
  out->pixels.resize(static_cast<size_t>(w) * h);
  int cw = cur_.w / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
      out->pixels[static_cast<size_t>(y) * w + x] = YuvToRgb(cur_.y[static_cast<size_t>(y) * cur_.w + x], cur_.cb[c], cur_.cr[c]);
    }
  // A disposable frame is shown but never built on.
  if (type != 2) {
    std::swap(ref_, cur_);
    haveRef_ = true;
  }
  return true;
}

bool SorensonDecoder::Macroblocks(BitReader& r, bool inter, int version, int quant, const char** why) {
  const Tables& t = T();
  const int mbw = cur_.w / 16, mbh = cur_.h / 16, bw = mbw * 2, bh = mbh * 2;
  mvs_.assign(static_cast<size_t>(bw) * bh * 2, 0);
  auto mv = [&](int bx, int by) { return &mvs_[(static_cast<size_t>(by) * bw + bx) * 2]; };
  const int cw = cur_.w / 2, ch = cur_.h / 2;
  int coef[64], pixels[64];
  for (int my = 0; my < mbh; ++my)
    for (int mx = 0; mx < mbw; ++mx) {
      int sym;
      bool skipped = false;
      for (;;) {
        if (!r.ok()) return Fail(why, "the picture is cut short");
        if (inter && r.Get(1)) {
          skipped = true;
          break;
        }
        sym = (inter ? t.mcbpcInter : t.mcbpcIntra).Read(r);
        if (sym < 0) return Fail(why, "a damaged macroblock type");
        if (sym != (inter ? 20 : 8)) break;  // stuffing: the macroblock comes after it
      }
      int type = 0, cbpc = 0, cbpy = 0;
      if (!skipped) {
        type = inter ? sym / 4 : 3 + sym / 4;
        cbpc = sym & 3;
        cbpy = t.cbpy.Read(r);
        if (cbpy < 0) return Fail(why, "a damaged coded block pattern");
        if (type < 3) cbpy = 15 - cbpy;
        if (type == 1 || type == 4) {
          static const int kStep[4] = {-1, -2, 1, 2};
          quant = std::max(1, std::min(31, quant + kStep[r.Get(2)]));
        }
      }
      bool intra = !skipped && type >= 3;
      if (!skipped && !intra) {
        // Each vector from the median of its neighbours' (H.263's candidates).
        int n = type == 2 ? 4 : 1;
        for (int k = 0; k < n; ++k) {
          int bx = mx * 2 + (k & 1), by = my * 2 + (k >> 1);
          int lx = bx - 1, ly = by, ax = bx, ay = by - 1, rx, ry;
          if (n == 1) {
            rx = bx + 2, ry = by - 1;
          } else if (k == 3) {
            rx = bx - 1, ry = by - 1;
          } else {
            rx = bx + 1, ry = by - 1;
          }
          int v[2];
          for (int c = 0; c < 2; ++c) {
            int m1 = lx < 0 ? 0 : mv(lx, ly)[c];
            int m2, m3;
            if (ay < 0) {
              m2 = m3 = m1;
            } else {
              m2 = mv(ax, ay)[c];
              m3 = rx >= bw ? 0 : mv(rx, ry)[c];
            }
            int sym2 = t.mvd.Read(r);
            if (sym2 < 0) return Fail(why, "a damaged motion vector");
            int d = sym2 && r.Get(1) ? -sym2 : sym2;
            int value = Median(m1, m2, m3) + d;
            if (value < -32) value += 64;
            if (value > 31) value -= 64;
            v[c] = value;
          }
          for (int j = 0; j < (n == 1 ? 4 : 1); ++j) {
            int16_t* p = n == 1 ? mv(mx * 2 + (j & 1), my * 2 + (j >> 1)) : mv(bx, by);
            p[0] = static_cast<int16_t>(v[0]);
            p[1] = static_cast<int16_t>(v[1]);
          }
        }
      }
      // Chroma's vector: from the one vector, or from the sum of four.
      int cmv[2] = {0, 0};
      if (!skipped && !intra) {
        for (int c = 0; c < 2; ++c) {
          if (type == 2) {
            int sum = 0;
            for (int j = 0; j < 4; ++j) sum += mv(mx * 2 + (j & 1), my * 2 + (j >> 1))[c];
            cmv[c] = ChromaFour(sum);
          } else {
            cmv[c] = ChromaOne(mv(mx * 2, my * 2)[c]);
          }
        }
      }
      for (int b = 0; b < 6; ++b) {
        bool luma = b < 4;
        uint8_t* plane = luma ? cur_.y.data() : b == 4 ? cur_.cb.data() : cur_.cr.data();
        const uint8_t* refPlane = luma ? ref_.y.data() : b == 4 ? ref_.cb.data() : ref_.cr.data();
        int stride = luma ? cur_.w : cw;
        int x0 = luma ? mx * 16 + (b & 1) * 8 : mx * 8, y0 = luma ? my * 16 + (b >> 1) * 8 : my * 8;
        uint8_t* dst = plane + static_cast<size_t>(y0) * stride + x0;
        bool coded = !skipped && (luma ? (cbpy >> (3 - b)) & 1 : (cbpc >> (5 - b)) & 1);
        std::memset(coef, 0, sizeof coef);
        if (intra) {
          int dc = static_cast<int>(r.Get(8));
          coef[0] = (dc == 255 ? 128 : dc) * 8;
        }
        if (coded && !Coefficients(r, coef, intra ? 1 : 0, quant, version))
          return Fail(why, "damaged transform coefficients");
        if (!intra) {
          const int16_t* v = luma ? mv(mx * 2 + (b & 1), my * 2 + (b >> 1)) : nullptr;
          int vx = luma ? v[0] : cmv[0], vy = luma ? v[1] : cmv[1];
          Predict(refPlane, luma ? cur_.w : cw, luma ? cur_.h : ch, x0, y0, vx, vy, dst, stride);
          if (!coded) continue;
        }
        Idct(coef, pixels);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            uint8_t* p = dst + y * stride + x;
            *p = static_cast<uint8_t>(Clamp255((intra ? 0 : *p) + pixels[y * 8 + x]));
          }
      }
    }
  if (!r.ok()) return Fail(why, "the picture is cut short");
  return true;
}

}  // namespace video
}  // namespace player
