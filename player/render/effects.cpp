// Blend modes on premultiplied pixels and the layer filters.
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel.h"

namespace render {
namespace detail {

void PixelTransform::Set(const ColorTransform& t) {
  identity = t.IsIdentity();
  alphaOnly = false;
  for (int i = 0; i < 4; ++i) {
    float m = t.mul[i] * 256, a = t.add[i];
    m = m > 1e6f ? 1e6f : (m < -1e6f ? -1e6f : (m == m ? m : 0));
    a = a > 1e6f ? 1e6f : (a < -1e6f ? -1e6f : (a == a ? a : 0));
    mul[i] = int(std::lround(m));
    add[i] = int(std::lround(a));
  }
  if (!identity && mul[0] == 256 && mul[1] == 256 && mul[2] == 256 && add[0] == 0 && add[1] == 0 &&
      add[2] == 0 && add[3] == 0 && mul[3] >= 0 && mul[3] <= 256) {
    alphaOnly = true;
    alphaScale = uint32_t((mul[3] * 255 + 128) >> 8);
  }
}

static inline int Clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

Pixel PixelTransform::Apply(Pixel p) const {
  if (identity) return p;
  if (alphaOnly) return Scale(p, alphaScale);
  int a = int(p >> 24);
  int c[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
  if (a > 0 && a < 255)
    for (int& v : c) v = (v * 255 + a / 2) / a;
  else if (a == 0)
    c[0] = c[1] = c[2] = 0;
  int na = Clamp8(((a * mul[3]) >> 8) + add[3]);
  Pixel out = uint32_t(na) << 24;
  for (int i = 0; i < 3; ++i) {
    int v = Clamp8(((c[i] * mul[i]) >> 8) + add[i]);
    out |= uint32_t(Div255(uint32_t(v * na))) << (16 - 8 * i);
  }
  return out;
}

namespace {

inline int Ch(Pixel p, int i) { return int(p >> (16 - 8 * i) & 255); }  // i: 0 r, 1 g, 2 b

// A separable mode: per colour channel f(s, sa, d, da) giving the term
// for the overlap (in 255 * 255 units); the parts outside each other are
// added as for normal compositing.
template <class F>
inline Pixel Separable(Pixel s, Pixel d, F f) {
  int sa = int(s >> 24), da = int(d >> 24);
  int ra = sa + da - int(Div255(uint32_t(sa * da)));
  Pixel out = uint32_t(ra) << 24;
  for (int i = 0; i < 3; ++i) {
    int sc = Ch(s, i), dc = Ch(d, i);
    int v = f(sc, sa, dc, da) + sc * (255 - da) + dc * (255 - sa);
    v = v < 0 ? 0 : int(Div255(uint32_t(v)));
    if (v > ra) v = ra;
    out |= uint32_t(v) << (16 - 8 * i);
  }
  return out;
}

inline Pixel BlendOne(BlendMode mode, Pixel s, Pixel d) {
  switch (mode) {
    case BlendMode::kMultiply:
      return Separable(s, d, [](int sc, int, int dc, int) { return sc * dc; });
    case BlendMode::kScreen:
      return Separable(s, d, [](int sc, int sa, int dc, int da) { return sc * da + dc * sa - sc * dc; });
    case BlendMode::kLighten:
      return Separable(s, d, [](int sc, int sa, int dc, int da) { return std::max(sc * da, dc * sa); });
    case BlendMode::kDarken:
      return Separable(s, d, [](int sc, int sa, int dc, int da) { return std::min(sc * da, dc * sa); });
    case BlendMode::kDifference:
      return Separable(s, d, [](int sc, int sa, int dc, int da) {
        return sc * da + dc * sa - 2 * std::min(sc * da, dc * sa);
      });
    case BlendMode::kOverlay:
      return Separable(s, d, [](int sc, int sa, int dc, int da) {
        return 2 * dc <= da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
      });
    case BlendMode::kHardLight:
      return Separable(s, d, [](int sc, int sa, int dc, int da) {
        return 2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
      });
    case BlendMode::kAdd:
      return AddSat(s, d);
    case BlendMode::kSubtract: {
      int sa = int(s >> 24), da = int(d >> 24);
      int ra = sa + da - int(Div255(uint32_t(sa * da)));
      Pixel out = uint32_t(ra) << 24;
      for (int i = 0; i < 3; ++i) out |= uint32_t(std::max(0, Ch(d, i) - Ch(s, i))) << (16 - 8 * i);
      return out;
    }
    case BlendMode::kInvert: {
      int sa = int(s >> 24), da = int(d >> 24);
      Pixel out = uint32_t(da) << 24;
      for (int i = 0; i < 3; ++i) {
        int dc = Ch(d, i);
        out |= Div255(uint32_t((da - dc) * sa + dc * (255 - sa))) << (16 - 8 * i);
      }
      return out;
    }
    case BlendMode::kAlpha:
      return Scale(d, s >> 24);
    case BlendMode::kErase:
      return Scale(d, 255 - (s >> 24));
    default:
      return Over(s, d);
  }
}

}  // namespace

void BlendRow(BlendMode mode, const Pixel* src, const uint8_t* cover, Pixel* dst, int n) {
  if (mode == BlendMode::kNormal || mode == BlendMode::kLayer) {
    for (int i = 0; i < n; ++i) {
      Pixel s = cover ? Scale(src[i], cover[i]) : src[i];
      if (s) dst[i] = Over(s, dst[i]);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    Pixel s = cover ? Scale(src[i], cover[i]) : src[i];
    if (s == 0 && mode != BlendMode::kAlpha) continue;
    dst[i] = BlendOne(mode, s, dst[i]);
  }
}

// One box pass over count elements: out[i] = mean of in[i - lo .. i + hi],
// outside the line counting as zero.
static void BoxLine(const uint8_t* in, int step, int count, int width, uint8_t* out, int outStep) {
  int lo = (width - 1) / 2, hi = width / 2;
  uint32_t recip = (1u << 24) / uint32_t(width);
  uint32_t sum = 0;
  for (int i = 0; i < hi && i < count; ++i) sum += in[i * step];
  for (int i = 0; i < count; ++i) {
    int add = i + hi, sub = i - lo - 1;
    if (add < count) sum += in[add * step];
    if (sub >= 0) sum -= in[sub * step];
    out[i * outStep] = uint8_t((sum * recip + (1u << 23)) >> 24);
  }
}

void BoxBlur(uint8_t* data, int w, int h, int elemStride, int rowStride, int bx, int by, int passes,
             std::vector<uint8_t>* scratch) {
  if (w <= 0 || h <= 0) return;
  scratch->resize(size_t(std::max(w, h)));
  uint8_t* line = scratch->data();
  for (int p = 0; p < passes; ++p) {
    if (bx > 1)
      for (int y = 0; y < h; ++y) {
        uint8_t* row = data + size_t(y) * rowStride;
        for (int x = 0; x < w; ++x) line[x] = row[x * elemStride];
        BoxLine(line, 1, w, bx, row, elemStride);
      }
    if (by > 1)
      for (int x = 0; x < w; ++x) {
        uint8_t* col = data + size_t(x) * elemStride;
        for (int y = 0; y < h; ++y) line[y] = col[size_t(y) * rowStride];
        BoxLine(line, 1, h, by, col, rowStride);
      }
  }
}

static int BoxWidth(float b) {
  if (!(b > 1)) return 1;
  return b > 255 ? 255 : int(std::lround(b));
}

static float Finite(float v, float limit) { return v == v ? std::max(-limit, std::min(v, limit)) : 0; }

// The offset of a shadow or bevel: distance pixels at angle (0 right, pi/2 down).
static void Offset(const Filter& f, int* dx, int* dy) {
  float d = Finite(f.distance, 4096), a = Finite(f.angle, 1e4f);
  *dx = int(std::lround(std::cos(a) * d));
  *dy = int(std::lround(std::sin(a) * d));
}

// The straight colour of p (r, g, b, a).
static inline void Straight(Pixel p, int c[4]) {
  int a = int(p >> 24);
  c[3] = a;
  for (int i = 0; i < 3; ++i) {
    int v = int(p >> (16 - 8 * i) & 255);
    c[i] = a == 0 ? 0 : (a == 255 ? v : std::min(255, (v * 255 + a / 2) / a));
  }
}

static inline Pixel Premultiplied(const int c[4]) {
  uint32_t a = uint32_t(Clamp8(c[3]));
  Pixel out = a << 24;
  for (int i = 0; i < 3; ++i) out |= Div255(uint32_t(Clamp8(c[i])) * a) << (16 - 8 * i);
  return out;
}

// The 256 premultiplied colours of a filter's gradient (straight colours
// interpolated between stops, the end colours held past them); false for
// no stops.
static bool GradientLut(const std::vector<GradientStop>& stops, Pixel* lut) {
  if (stops.empty()) return false;
  size_t k = 0;
  for (int t = 0; t < 256; ++t) {
    while (k + 1 < stops.size() && stops[k + 1].ratio <= t) ++k;
    const GradientStop& a = stops[k];
    const GradientStop& b = k + 1 < stops.size() ? stops[k + 1] : a;
    int span = int(b.ratio) - int(a.ratio);
    int w = (span <= 0 || t <= a.ratio) ? 0 : ((t - a.ratio) * 256 + span / 2) / span;
    const uint8_t ca[4] = {a.color.r, a.color.g, a.color.b, a.color.a};
    const uint8_t cb[4] = {b.color.r, b.color.g, b.color.b, b.color.a};
    int c[4];
    for (int i = 0; i < 4; ++i) c[i] = (ca[i] * (256 - w) + cb[i] * w + 128) >> 8;
    lut[t] = Premultiplied(c);
  }
  return true;
}

// v rounded into 0..255; NaN (infinite weights times zero) as 0.
static inline int ToByte(float v) { return !(v > 0) ? 0 : (v >= 255 ? 255 : int(v + 0.5f)); }

// The colour matrix on each pixel's straight colour.
static void ColorMatrix(const Filter& f, Pixel* px, size_t n) {
  if (f.matrix.size() < 20) return;
  float m[20];
  for (int i = 0; i < 20; ++i) m[i] = Finite(f.matrix[size_t(i)], 1e6f);
  Pixel lastIn = 0, lastOut = 0;
  bool have = false;
  for (size_t i = 0; i < n; ++i) {
    Pixel p = px[i];
    if (have && p == lastIn) {  // runs of one colour are common
      px[i] = lastOut;
      continue;
    }
    int c[4], o[4];
    Straight(p, c);
    for (int r = 0; r < 4; ++r) {
      const float* row = m + 5 * r;
      float v = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3] + row[4];
      o[r] = ToByte(v);
    }
    lastIn = p;
    lastOut = px[i] = Premultiplied(o);
    have = true;
  }
}

// Largest convolution matrix side drawn: a larger one keeps its centre.
constexpr int kMaxKernelSide = 15;

static void Convolve(const Filter& f, Pixel* px, int w, int h, std::vector<uint8_t>* scratch) {
  const int mx = std::max(0, f.matrixX), my = std::max(0, f.matrixY);
  if (mx == 0 || my == 0 || f.matrix.size() < size_t(mx) * my) return;
  const int kx = std::min(mx, kMaxKernelSide), ky = std::min(my, kMaxKernelSide);
  const int x0 = (mx - kx) / 2, y0 = (my - ky) / 2;
  float divisor = Finite(f.divisor, 1e9f);
  if (divisor == 0) divisor = 1;
  const float bias = Finite(f.bias, 1e6f);
  // The taps that count, as offsets from the centre.
  struct Tap {
    int dx, dy;
    float k;
  };
  std::vector<Tap> taps;
  for (int j = 0; j < ky; ++j)
    for (int i = 0; i < kx; ++i) {
      float k = Finite(f.matrix[size_t(y0 + j) * mx + (x0 + i)], 1e6f) / divisor;
      if (k != 0) taps.push_back(Tap{x0 + i - mx / 2, y0 + j - my / 2, k});
    }
  const size_t n = size_t(w) * h;
  // The straight colours, for reading while px is written.
  scratch->resize(n * 4);
  uint8_t* src = scratch->data();
  for (size_t i = 0; i < n; ++i) {
    int c[4];
    Straight(px[i], c);
    for (int k = 0; k < 4; ++k) src[i * 4 + k] = uint8_t(c[k]);
  }
  const float outside[4] = {float(f.color.r), float(f.color.g), float(f.color.b), float(f.color.a)};
  const int channels = f.preserveAlpha ? 3 : 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum[4] = {bias, bias, bias, bias};
      for (const Tap& t : taps) {
        int sx = x + t.dx, sy = y + t.dy;
        const bool in = sx >= 0 && sy >= 0 && sx < w && sy < h;
        if (in || f.clamp) {
          sx = std::max(0, std::min(sx, w - 1));
          sy = std::max(0, std::min(sy, h - 1));
          const uint8_t* s = src + (size_t(sy) * w + sx) * 4;
          for (int c = 0; c < channels; ++c) sum[c] += t.k * s[c];
        } else {
          for (int c = 0; c < channels; ++c) sum[c] += t.k * outside[c];
        }
      }
      const size_t at = size_t(y) * w + x;
      int o[4];
      for (int c = 0; c < channels; ++c) o[c] = ToByte(sum[c]);
      if (f.preserveAlpha) o[3] = src[at * 4 + 3];
      px[at] = Premultiplied(o);
    }
}

// The filter's strength in 1/256 units, 0..255 times.
static uint32_t Strength(const Filter& f) { return uint32_t(std::lround(std::max(0.f, Finite(f.strength, 255)) * 256)); }

// Bevel and gradient bevel: the blurred alpha seen from the light's side
// against the side away from it.
static void Bevel(const Filter& f, Pixel* px, int w, int h, std::vector<uint8_t>* scratch) {
  const bool gradient = f.kind == FilterKind::kGradientBevel;
  Pixel lut[256];
  if (gradient && !GradientLut(f.gradient, lut)) return;
  const size_t n = size_t(w) * h;
  scratch->resize(n);
  uint8_t* s = scratch->data();
  for (size_t i = 0; i < n; ++i) s[i] = uint8_t(px[i] >> 24);
  std::vector<uint8_t> line;
  BoxBlur(s, w, h, 1, w, BoxWidth(f.blurX), BoxWidth(f.blurY), std::max(0, std::min(f.passes, 15)), &line);
  int dx, dy;
  Offset(f, &dx, &dy);
  auto at = [&](int x, int y) -> int {
    return (x >= 0 && y >= 0 && x < w && y < h) ? s[size_t(y) * w + x] : 0;
  };
  const int k = int(Strength(f));
  const Pixel highlight = Premultiply(f.highlight), shadow = Premultiply(f.color);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Positive towards the light (the object seen moved against the
      // offset is there, the one moved with it not).
      int v = (at(x + dx, y + dy) - at(x - dx, y - dy)) * k;
      v = v >= 0 ? (v + 128) >> 8 : -((-v + 128) >> 8);
      v = std::max(-255, std::min(v, 255));
      Pixel e;
      if (gradient)
        e = lut[std::min(255, std::max(0, 128 - (v * 128 + (v > 0 ? 127 : -127)) / 255))];
      else
        e = v >= 0 ? Scale(highlight, uint32_t(v)) : Scale(shadow, uint32_t(-v));
      const size_t i = size_t(y) * w + x;
      const Pixel obj = px[i];
      const uint32_t la = obj >> 24;
      if (f.onTop) {
        px[i] = f.knockout ? e : Over(e, obj);
      } else if (f.inner) {
        e = Scale(e, la);
        px[i] = f.knockout ? e : Over(e, obj);
      } else {
        e = Scale(e, 255 - la);
        px[i] = f.knockout ? e : Over(obj, e);
      }
    }
}

int FilterMargin(const Filter& f) {
  // Colour matrix and convolution stay within the object's box.
  if (f.kind == FilterKind::kColorMatrix || f.kind == FilterKind::kConvolution || f.kind == FilterKind::kDisplacementMap)
    return 0;
  int passes = std::max(0, std::min(f.passes, 15));
  int m = (std::max(BoxWidth(f.blurX), BoxWidth(f.blurY)) / 2 + 1) * passes;
  if (f.kind != FilterKind::kBlur && f.kind != FilterKind::kGlow) {
    float d = std::fabs(f.distance);
    m += d > 4096 ? 4096 : int(std::ceil(d));
  }
  return m;
}

size_t FilterWork(const Filter& f, int w, int h) {
  const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
  const size_t passes = size_t(std::max(0, std::min(f.passes, 15)));
  switch (f.kind) {
    case FilterKind::kColorMatrix: return n;
    case FilterKind::kDisplacementMap: return 2 * n;
    case FilterKind::kConvolution: {
      const size_t side = size_t(kMaxKernelSide);
      return n * (1 + std::min(size_t(std::max(0, f.matrixX)), side) * std::min(size_t(std::max(0, f.matrixY)), side));
    }
    case FilterKind::kBlur: return n * (8 * passes + 1);  // each pass across and down, four channels
    default: return n * (2 * passes + 3);
  }
}

size_t FilterBudget(int width, int height) {
  // About 32 passes over the surface (one of 128 x 128 pixels, if smaller).
  const size_t n = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  return std::max(n, size_t(1) << 14) * 32;
}

// The map channel chosen by a component mask (red, green, blue, alpha: the
// first set); 128, no displacement, for none.
static inline int MapChannel(uint32_t argb, uint8_t component) {
  if (component & 1) return int(argb >> 16 & 255);
  if (component & 2) return int(argb >> 8 & 255);
  if (component & 4) return int(argb & 255);
  if (component & 8) return int(argb >> 24);
  return 128;
}

static void Displace(const Filter& f, Pixel* px, int w, int h, int left, int top, std::vector<uint8_t>* scratch) {
  const int mw = f.mapWidth, mh = f.mapHeight;
  if (!f.map || mw <= 0 || mh <= 0 || !(f.mapScale > 0) || !(f.mapScale < 1e6f)) return;
  const size_t n = size_t(w) * h;
  scratch->resize(n * sizeof(Pixel));
  Pixel* src = reinterpret_cast<Pixel*>(scratch->data());
  std::memcpy(src, px, n * sizeof(Pixel));
  const float sx = Finite(f.scaleX, 1e6f) / 256, sy = Finite(f.scaleY, 1e6f) / 256;
  const float mapX = Finite(f.mapX, 1e9f), mapY = Finite(f.mapY, 1e9f);
  int c[4] = {f.color.r, f.color.g, f.color.b, f.color.a};
  const Pixel outside = Premultiplied(c);
  const uint32_t* map = f.map;
  for (int y = 0; y < h; ++y) {
    // The map row over this one (pixel centres), none above or below the map.
    const float my = std::floor((float(y + top) + 0.5f - mapY) / f.mapScale);
    if (!(my >= 0 && my < float(mh))) continue;
    const uint32_t* row = map + size_t(my) * mw;
    for (int x = 0; x < w; ++x) {
      const float mx = std::floor((float(x + left) + 0.5f - mapX) / f.mapScale);
      if (!(mx >= 0 && mx < float(mw))) continue;
      const uint32_t m = row[size_t(mx)];
      const float dx = float(MapChannel(m, f.componentX) - 128) * sx, dy = float(MapChannel(m, f.componentY) - 128) * sy;
      const float fx = std::floor(float(x) + dx + 0.5f), fy = std::floor(float(y) + dy + 0.5f);
      Pixel& out = px[size_t(y) * w + x];
      if (fx >= 0 && fy >= 0 && fx < float(w) && fy < float(h)) {
        out = src[size_t(fy) * w + size_t(fx)];
        continue;
      }
      switch (f.mode) {
        case Filter::kWrap: {
          const float wx = fx - std::floor(fx / float(w)) * float(w), wy = fy - std::floor(fy / float(h)) * float(h);
          out = src[size_t(std::min(float(h - 1), std::max(0.f, wy))) * w + size_t(std::min(float(w - 1), std::max(0.f, wx)))];
          break;
        }
        case Filter::kClamp:
          out = src[size_t(std::min(float(h - 1), std::max(0.f, fy))) * w + size_t(std::min(float(w - 1), std::max(0.f, fx)))];
          break;
        case Filter::kIgnore: break;  // the pixel as it was
        case Filter::kColor: out = outside; break;
      }
    }
  }
}

void ApplyFilter(const Filter& f, Pixel* px, int w, int h, std::vector<uint8_t>* scratch, int left, int top) {
  switch (f.kind) {
    case FilterKind::kDisplacementMap: Displace(f, px, w, h, left, top, scratch); return;
    case FilterKind::kColorMatrix: ColorMatrix(f, px, size_t(w) * h); return;
    case FilterKind::kConvolution: Convolve(f, px, w, h, scratch); return;
    case FilterKind::kBevel:
    case FilterKind::kGradientBevel: Bevel(f, px, w, h, scratch); return;
    default: break;
  }
  const int passes = std::max(0, std::min(f.passes, 15));
  const int bx = BoxWidth(f.blurX), by = BoxWidth(f.blurY);
  const size_t n = size_t(w) * h;
  std::vector<uint8_t> line;
  if (f.kind == FilterKind::kBlur) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(px);
    for (int c = 0; c < 4; ++c) BoxBlur(bytes + c, w, h, 4, w * 4, bx, by, passes, &line);
    for (size_t i = 0; i < n; ++i) {  // rounding may leave a channel above alpha
      Pixel p = px[i];
      uint32_t a = p >> 24;
      uint32_t r = std::min(a, p >> 16 & 255), g = std::min(a, p >> 8 & 255), b = std::min(a, p & 255);
      px[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return;
  }
  // Glow and drop shadow: the alpha (or, inner, its complement), offset, blurred, strengthened.
  const bool inner = f.inner;
  int dx = 0, dy = 0;
  if (f.kind != FilterKind::kGlow) Offset(f, &dx, &dy);
  Pixel lut[256];
  const bool gradient = f.kind == FilterKind::kGradientGlow;
  if (gradient && !GradientLut(f.gradient, lut)) return;
  scratch->resize(n);
  uint8_t* s = scratch->data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = x - dx, sy = y - dy;
      uint32_t a = (sx >= 0 && sy >= 0 && sx < w && sy < h) ? px[size_t(sy) * w + sx] >> 24 : 0;
      if (inner) a = (sx >= 0 && sy >= 0 && sx < w && sy < h) ? 255 - a : 255;
      s[size_t(y) * w + x] = uint8_t(a);
    }
  BoxBlur(s, w, h, 1, w, bx, by, passes, &line);
  const uint32_t k = Strength(f);
  const Pixel base = Premultiply(f.color);
  const bool hide = f.kind == FilterKind::kDropShadow && f.hideObject;
  const bool onTop = gradient && f.onTop && !inner;
  for (size_t i = 0; i < n; ++i) {
    uint32_t g = std::min<uint32_t>(255, (s[i] * k + 128) >> 8);
    uint32_t la = px[i] >> 24;
    Pixel gp;
    if (gradient) {
      gp = inner ? Scale(lut[g], la) : lut[g];
    } else {
      if (inner) g = Div255(g * la);
      gp = Scale(base, g);
    }
    Pixel obj = px[i];
    Pixel out;
    if (inner || onTop) {
      out = (f.knockout || hide) ? gp : Over(gp, obj);
    } else if (hide) {
      out = gp;
    } else if (f.knockout) {
      out = Scale(gp, 255 - la);
    } else {
      out = Over(obj, gp);
    }
    px[i] = out;
  }
}

}  // namespace detail
}  // namespace render
