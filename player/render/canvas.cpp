// The canvas: targets (the surface and layers), masks, paints as spans.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects.h"
#include "pixel.h"
#include "rasterizer.h"
#include "span.h"

namespace render {

using detail::FloorToInt;
using detail::Over;
using detail::RoundToInt;
using detail::Scale;

namespace {

struct Rect {
  int l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return r <= l || b <= t; }
  Rect And(const Rect& o) const {
    Rect x{std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)};
    if (x.Empty()) x = Rect{l, t, l, t};
    return x;
  }
  int W() const { return r - l; }
  int H() const { return b - t; }
};

struct Target {
  std::vector<Pixel> px;
  Rect rect;
  LayerOptions options;
  bool dead = false;
  size_t bytes = 0;
};

struct Mask {
  std::vector<uint8_t> cov;  // over the rect of its target
  Rect rect;
  int level = 0;
  bool building = true;
  bool dead = false;
  size_t bytes = 0;
};

// sRGB <-> linear light, for gradients interpolated in linear RGB.
struct SrgbTables {
  float toLinear[256];
  uint8_t toSrgb[4096];
  SrgbTables() {
    for (int i = 0; i < 256; ++i) {
      double c = i / 255.0;
      toLinear[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i < 4096; ++i) {
      double l = i / 4095.0;
      double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      toSrgb[i] = uint8_t(std::lround(c * 255));
    }
  }
};
const SrgbTables& Srgb() {
  static const SrgbTables t;
  return t;
}

}  // namespace

struct Canvas::State {
  Limits limits;
  Quality quality = Quality::kHigh;
  Rect clip;
  std::vector<Target> targets;  // [0] the surface
  std::vector<Mask> masks;
  int skippedLayers = 0;  // layers pushed while a mask is being built (no-ops)
  int skippedMasks = 0;   // masks begun while a mask is being built (no-ops)
  // A fill group drawn into a target (see BeginFillGroup). Pixels its fills
  // cover wholly are drawn at once; a pixel partly covered gets a share,
  // where the fills' parts add up, drawn over the target at the end. The
  // marks are all zero outside a group.
  struct FillGroup {
    bool active = false;
    int level = 0;
    Rect rect;
    size_t bytes = 0;
    struct Share {
      uint32_t pos, mark;  // the pixel in its target; its mark
      Pixel g;             // the fills' parts, premultiplied
      uint32_t claimed;    // how much of the pixel they cover, 0..255
    };
    std::vector<Share> shares;
    std::vector<uint8_t> marked;  // per pixel of rect: has a share
    std::vector<uint32_t> slot;   // per pixel of rect: its share (where marked)
  } group;
  static constexpr size_t kMaxShares = size_t(1) << 20;  // past it, pixels are drawn one fill over the other
  void GroupSpan(Target& target, int y, int x0, int n, const Pixel* s, Pixel solid, const uint8_t* a, uint32_t ca);
  void EndGroup();
  // A fill group inside the mask being built: its fills' coverage adds up
  // here, then joins the mask's.
  struct MaskGroup {
    bool active = false;
    Rect rect;
    std::vector<uint8_t> cov;
    size_t bytes = 0;
  } maskGroup;
  detail::Rasterizer raster;
  Path strokeArea;
  StrokeBuffers strokeBuffers;
  std::vector<Pixel> span;
  std::vector<uint8_t> cover;
  std::vector<uint8_t> scratch;
  size_t filterWork = 0, filterBudget = 0;  // this frame's filter work (see detail::FilterWork)
  // Colour tables of recent gradients: a moving shape keeps its gradient,
  // so its table is built once. Direct-mapped by a hash of what makes it.
  struct LutEntry {
    bool used = false;
    uint32_t hash = 0, stamp = 0;
    int count = 0;
    Interpolation interpolation = Interpolation::kSRGB;
    GradientStop stops[Gradient::kMaxStops];
    ColorTransform transform;
    Pixel lut[256];
  };
  std::vector<LutEntry> luts;
  uint32_t lutClock = 0;
  const Pixel* lut = nullptr;  // the current fill's table
  const detail::SpanKernels* kernels = &detail::Kernels();
  Stats stats;
  // Buffers of popped layers and masks, for the next ones: a movie pushes
  // the same layers and masks every frame.
  static constexpr size_t kPooled = 4;
  std::vector<std::vector<Pixel>> pixelPool;
  std::vector<std::vector<uint8_t>> coverPool;
  template <class T>
  static void Take(std::vector<std::vector<T>>* pool, std::vector<T>* v, size_t n) {
    if (!pool->empty()) {
      v->swap(pool->back());
      pool->pop_back();
    }
    v->assign(n, T(0));
  }
  template <class T>
  static void Give(std::vector<std::vector<T>>* pool, std::vector<T>* v) {
    if (v->capacity() == 0) return;
    if (pool->size() < kPooled) pool->emplace_back();
    // Keeps the largest buffers: a small one never evicts a larger one.
    std::vector<T>* slot = &pool->back();
    for (auto& b : *pool)
      if (b.capacity() < slot->capacity()) slot = &b;
    if (slot->capacity() <= v->capacity()) slot->swap(*v);
    v->clear();
  }

  bool Reserve(size_t bytes) {
    if (bytes > limits.maxBytes || stats.bytesInUse > limits.maxBytes - bytes) return false;
    stats.bytesInUse += bytes;
    stats.peakBytes = std::max(stats.peakBytes, stats.bytesInUse);
    return true;
  }
  void Release(size_t bytes) { stats.bytesInUse -= std::min(bytes, stats.bytesInUse); }
  Mask* Building() {
    return !masks.empty() && masks.back().building ? &masks.back() : nullptr;
  }
  // The active completed mask of a target level, if any.
  const Mask* ActiveMask(int level) const {
    for (size_t i = masks.size(); i-- > 0;)
      if (!masks[i].building && masks[i].level == level) return &masks[i];
    return nullptr;
  }
  int Depth() const { return int(targets.size() + masks.size()); }
  Rect DrawRect(int level) const {
    return level == 0 ? targets[0].rect.And(clip) : targets[size_t(level)].rect;
  }

  static constexpr int64_t kPrefetchArea = 1 << 16;  // pixels
  void PrefetchBox(const Target& target, const Path& path, const Rect& area);
  void Draw(const Path& path, FillRule rule, const Paint& paint);
  void BuildLut(const Gradient& g, const ColorTransform& t, Pixel* lut);
  const Pixel* GetLut(const Gradient& g, const ColorTransform& t);
  void PaintSpan(const Paint& paint, const Matrix& inv, const detail::PixelTransform& pt, int x,
                 int y, int n, Pixel* out);
};

Canvas::Canvas() : s_(new State) {}
Canvas::~Canvas() = default;

void Canvas::SetLimits(const Limits& limits) { s_->limits = limits; }

bool Canvas::Reset(int width, int height, Pixel clear) {
  State& s = *s_;
  // The surface's buffer is kept for the next one (a player resets every
  // frame: no new allocation and no fresh pages each time).
  std::vector<Pixel> keep;
  if (!s.targets.empty()) keep.swap(s.targets[0].px);
  for (size_t i = 1; i < s.targets.size(); ++i) State::Give(&s.pixelPool, &s.targets[i].px);
  for (Mask& m : s.masks) State::Give(&s.coverPool, &m.cov);
  s.targets.clear();
  s.masks.clear();
  s.skippedLayers = s.skippedMasks = 0;
  if (s.maskGroup.active) State::Give(&s.coverPool, &s.maskGroup.cov);
  s.maskGroup.active = false;
  s.EndGroup();
  s.stats = Stats();
  s.filterWork = 0;
  s.filterBudget = detail::FilterBudget(width, height);
  if (width <= 0 || height <= 0 || width > s.limits.maxWidth || height > s.limits.maxHeight)
    return false;
  size_t bytes = size_t(width) * size_t(height) * sizeof(Pixel);
  if (!s.Reserve(bytes)) return false;
  Target t;
  t.rect = Rect{0, 0, width, height};
  t.bytes = bytes;
  keep.assign(size_t(width) * height, clear);
  t.px.swap(keep);
  s.targets.push_back(std::move(t));
  s.clip = s.targets[0].rect;
  return true;
}

void Canvas::Clear(Pixel clear) {
  State& s = *s_;
  if (s.targets.empty() || s.Building()) return;
  Target& t = s.targets.back();
  if (t.dead) return;
  Rect r = s.DrawRect(int(s.targets.size()) - 1);
  for (int y = r.t; y < r.b; ++y)
    std::fill_n(t.px.data() + size_t(y - t.rect.t) * t.rect.W() + (r.l - t.rect.l), r.W(), clear);
}

int Canvas::Width() const { return s_->targets.empty() ? 0 : s_->targets[0].rect.W(); }
int Canvas::Height() const { return s_->targets.empty() ? 0 : s_->targets[0].rect.H(); }
const Pixel* Canvas::Pixels() const { return s_->targets.empty() ? nullptr : s_->targets[0].px.data(); }

void Canvas::SetQuality(Quality q) { s_->quality = q; }
Quality Canvas::GetQuality() const { return s_->quality; }

void Canvas::SetClipRect(int left, int top, int right, int bottom) {
  if (s_->targets.empty()) return;
  s_->clip = Rect{left, top, right, bottom}.And(s_->targets[0].rect);
}

static bool SameStops(const GradientStop* a, const GradientStop* b, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i].ratio != b[i].ratio || a[i].color.r != b[i].color.r || a[i].color.g != b[i].color.g ||
        a[i].color.b != b[i].color.b || a[i].color.a != b[i].color.a)
      return false;
  return true;
}

static bool SameTransform(const ColorTransform& a, const ColorTransform& b) {
  for (int i = 0; i < 4; ++i)
    if (a.mul[i] != b.mul[i] || a.add[i] != b.add[i]) return false;
  return true;
}

const Pixel* Canvas::State::GetLut(const Gradient& g, const ColorTransform& t) {
  constexpr size_t kSlots = 2048, kWays = 4;  // about 2.2 MB when all are used
  const int count = std::min(g.count, Gradient::kMaxStops);
  uint32_t h = 2166136261u;
  auto mix = [&](uint32_t v) { h = (h ^ v) * 16777619u; };
  mix(uint32_t(count) << 8 | uint32_t(g.interpolation));
  for (int i = 0; i < count; ++i) {
    const GradientStop& st = g.stops[i];
    mix(st.ratio);
    mix(uint32_t(st.color.r) | uint32_t(st.color.g) << 8 | uint32_t(st.color.b) << 16 | uint32_t(st.color.a) << 24);
  }
  for (int i = 0; i < 4; ++i) {
    uint32_t m, a;
    std::memcpy(&m, &t.mul[i], 4);
    std::memcpy(&a, &t.add[i], 4);
    mix(m);
    mix(a);
  }
  if (luts.empty()) luts.resize(kSlots);
  // Four ways per set: a scene of many gradients keeps most of their tables
  // even where their hashes share a set; the least recently used goes.
  LutEntry* set = &luts[(h % (kSlots / kWays)) * kWays];
  LutEntry* victim = set;
  ++lutClock;
  for (size_t w = 0; w < kWays; ++w) {
    LutEntry& e = set[w];
    if (e.used && e.hash == h && e.count == count && e.interpolation == g.interpolation &&
        SameStops(e.stops, g.stops, count) && SameTransform(e.transform, t)) {
      e.stamp = lutClock;
      return e.lut;
    }
    if (!e.used || (victim->used && e.stamp < victim->stamp)) victim = &e;
  }
  LutEntry& e = *victim;
  e.used = true;
  e.hash = h;
  e.stamp = lutClock;
  e.count = count;
  e.interpolation = g.interpolation;
  std::copy(g.stops, g.stops + count, e.stops);
  e.transform = t;
  BuildLut(g, t, e.lut);
  return e.lut;
}

void Canvas::State::BuildLut(const Gradient& g, const ColorTransform& t, Pixel* lut) {
  const int count = std::min(g.count, Gradient::kMaxStops);
  const bool linear = g.interpolation == Interpolation::kLinearRGB;
  const bool identity = t.IsIdentity();
  const SrgbTables& tab = Srgb();
  int k = 0;
  for (int i = 0; i < 256; ++i) {
    while (k < count - 1 && g.stops[k + 1].ratio < i) ++k;
    const GradientStop& a = g.stops[k];
    const GradientStop& b = g.stops[std::min(k + 1, count - 1)];
    int f = 0;  // 0..256 of the way from a to b
    if (i > a.ratio) f = b.ratio > a.ratio ? std::min(256, (i - a.ratio) * 256 / (b.ratio - a.ratio)) : 256;
    Rgba c;
    if (!linear) {
      c.r = uint8_t((a.color.r * (256 - f) + b.color.r * f + 128) >> 8);
      c.g = uint8_t((a.color.g * (256 - f) + b.color.g * f + 128) >> 8);
      c.b = uint8_t((a.color.b * (256 - f) + b.color.b * f + 128) >> 8);
    } else {
      auto mix = [&](uint8_t u, uint8_t v) {
        float l = tab.toLinear[u] + (tab.toLinear[v] - tab.toLinear[u]) * (f * (1.f / 256));
        return tab.toSrgb[std::max(0, std::min(4095, int(l * 4095 + 0.5f)))];
      };
      c.r = mix(a.color.r, b.color.r);
      c.g = mix(a.color.g, b.color.g);
      c.b = mix(a.color.b, b.color.b);
    }
    c.a = uint8_t((a.color.a * (256 - f) + b.color.a * f + 128) >> 8);
    if (!identity) c = t.Apply(c);
    lut[i] = uint32_t(c.a) << 24 | detail::Div255(uint32_t(c.r) * c.a) << 16 |
             detail::Div255(uint32_t(c.g) * c.a) << 8 | detail::Div255(uint32_t(c.b) * c.a);
  }
}

static inline int Wrap(int i, int n, bool clamp) {
  if (clamp) return i < 0 ? 0 : (i >= n ? n - 1 : i);
  i %= n;
  return i < 0 ? i + n : i;
}

static inline int FloorInt(float v) {
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return FloorToInt(v);
}

void Canvas::State::PaintSpan(const Paint& paint, const Matrix& inv,
                              const detail::PixelTransform& pt, int x, int y, int n, Pixel* out) {
  float px = x + 0.5f, py = y + 0.5f;
  float u = inv.a * px + inv.c * py + inv.tx, v = inv.b * px + inv.d * py + inv.ty;
  if (paint.kind == PaintKind::kGradient) {
    const Gradient& g = *paint.gradient;
    detail::GradientSpanArgs args;
    args.kind = g.kind;
    args.spread = g.spread;
    args.focal = std::max(-0.998f, std::min(0.998f, g.focal == g.focal ? g.focal : 0.f));
    args.lut = lut;
    args.u = u, args.v = v, args.du = inv.a, args.dv = inv.b;
    kernels->gradient(args, n, out);
    return;
  }
  const BitmapPaint& bp = paint.bitmap;
  const Image& im = *bp.image;
  const bool clamp = bp.clipped;
  // Below high quality bitmaps are never smoothed.
  if (!bp.smoothed || quality != Quality::kHigh) {
    for (int i = 0; i < n; ++i, u += inv.a, v += inv.b) {
      int ix = Wrap(FloorInt(u), im.width, clamp), iy = Wrap(FloorInt(v), im.height, clamp);
      out[i] = pt.Apply(im.pixels[size_t(iy) * im.stride + ix]);
    }
    return;
  }
  for (int i = 0; i < n; ++i, u += inv.a, v += inv.b) {
    float su = u - 0.5f, sv = v - 0.5f;
    int x0 = FloorInt(su), y0 = FloorInt(sv);
    uint32_t fx = uint32_t(std::max(0, std::min(256, FloorToInt((su - float(x0)) * 256))));
    uint32_t fy = uint32_t(std::max(0, std::min(256, FloorToInt((sv - float(y0)) * 256))));
    int xa = Wrap(x0, im.width, clamp), xb = Wrap(x0 + 1, im.width, clamp);
    int ya = Wrap(y0, im.height, clamp), yb = Wrap(y0 + 1, im.height, clamp);
    const Pixel* ra = im.pixels + size_t(ya) * im.stride;
    const Pixel* rb = im.pixels + size_t(yb) * im.stride;
    Pixel top = detail::Lerp(ra[xa], ra[xb], fx), bot = detail::Lerp(rb[xa], rb[xb], fx);
    out[i] = pt.Apply(detail::Lerp(top, bot, fy));
  }
}

// The target's pixels under the box of path (within area) are asked for
// before the path's edges are walked, so that they are in the cache by the
// time they are blended: a frame's shapes lie all over a surface far larger
// than the cache, and walking the edges takes longer than fetching them.
void Canvas::State::PrefetchBox(const Target& target, const Path& path, const Rect& area) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Point& p : path.points()) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // Also false for NaN; large boxes are left to the sweep's look-ahead.
  if (!(x0 < float(area.r) && x1 >= float(area.l) && y0 < float(area.b) && y1 >= float(area.t))) return;
  const int l = std::max(area.l, FloorInt(x0)), r = std::min(area.r - 1, FloorInt(x1));
  const int t = std::max(area.t, FloorInt(y0)), b = std::min(area.b - 1, FloorInt(y1));
  if (l > r || t > b || (int64_t(b) - t + 1) * (int64_t(r) - l + 1) > kPrefetchArea) return;
  const size_t tw = size_t(target.rect.W());
  kernels->prefetch(target.px.data() + size_t(t - target.rect.t) * tw + size_t(l - target.rect.l), tw, b - t + 1,
                    r - l + 1);
}

void Canvas::State::Draw(const Path& path, FillRule rule, const Paint& paint) {
  if (targets.empty() || path.Empty()) return;
  Mask* building = Building();
  if (building && building->dead) return;
  const int level = int(targets.size()) - 1;
  Target& target = targets.back();
  const Mask* mask = nullptr;
  Rect area;
  if (building) {
    area = maskGroup.active ? maskGroup.rect : building->rect;
  } else {
    if (target.dead) return;
    mask = ActiveMask(level);
    if (mask && mask->dead) return;
    area = DrawRect(level);
    if (mask) area = area.And(mask->rect);  // nothing shows outside the mask's rectangle
  }
  if (area.Empty()) return;

  // What to paint with.
  Pixel solid = 0;
  Matrix inv;
  detail::PixelTransform pt;
  if (!building) {
    switch (paint.kind) {
      case PaintKind::kSolid:
        solid = Premultiply(paint.transform.IsIdentity() ? paint.color : paint.transform.Apply(paint.color));
        if (!solid) return;
        break;
      case PaintKind::kGradient:
        if (!paint.gradient || paint.gradient->count <= 0) return;
        if (!Invert(paint.gradient->matrix, &inv)) return;
        lut = GetLut(*paint.gradient, paint.transform);
        break;
      case PaintKind::kBitmap: {
        const Image* im = paint.bitmap.image;
        if (!im || !im->pixels || im->width <= 0 || im->height <= 0 || im->stride < im->width) return;
        if (!Invert(paint.bitmap.matrix, &inv)) return;
        pt.Set(paint.transform);
        break;
      }
    }
  }

  if (!building) PrefetchBox(target, path, area);
  raster.Reset(area.l, area.t, area.r, area.b, quality);
  raster.SetCellLimit(limits.maxCells);
  raster.SetDenseLimit(limits.denseArea);
  raster.SetMergeRuns(!building && paint.kind != PaintKind::kSolid);
  raster.AddPath(path);
  stats.scratchBytes = raster.ScratchBytes() + luts.capacity() * sizeof(LutEntry);
  for (const auto& b : pixelPool) stats.scratchBytes += b.capacity() * sizeof(Pixel);
  for (const auto& b : coverPool) stats.scratchBytes += b.capacity();
  stats.scratchBytes += group.marked.capacity() + group.slot.capacity() * sizeof(uint32_t) +
                        group.shares.capacity() * sizeof(FillGroup::Share);
  if (raster.Overflowed()) ++stats.refused;
  if (raster.Empty()) return;

  if (building && maskGroup.active) {
    MaskGroup& g = maskGroup;
    raster.Sweep(rule, [&](int y, int x0, int x1, const uint8_t* a, int ca) {
      uint8_t* row = g.cov.data() + size_t(y - g.rect.t) * g.rect.W() + (x0 - g.rect.l);
      for (int i = 0; i < x1 - x0; ++i) row[i] = uint8_t(std::min<uint32_t>(255, row[i] + uint32_t(a ? a[i] : ca)));
    });
    return;
  }
  if (building) {
    Mask& m = *building;
    raster.Sweep(rule, [&](int y, int x0, int x1, const uint8_t* a, int ca) {
      uint8_t* row = m.cov.data() + size_t(y - m.rect.t) * m.rect.W() + (x0 - m.rect.l);
      const int n = x1 - x0;
      if (!a && ca == 255) {
        std::memset(row, 255, size_t(n));
        return;
      }
      for (int i = 0; i < n; ++i) {  // union of coverage
        uint32_t c = a ? a[i] : uint32_t(ca);
        row[i] = uint8_t(c + detail::Div255(uint32_t(row[i]) * (255 - c)));
      }
    });
    return;
  }
  const int tw = target.rect.W();
  const bool grouped = group.active && group.level == level;
  raster.Sweep(rule, [&](int y, int x0, int x1, const uint8_t* a, int ca) {
    const int n = x1 - x0;
    if (mask) {
      if (int(cover.size()) < n) cover.resize(size_t(n));
      const uint8_t* mrow = mask->cov.data() + size_t(y - mask->rect.t) * mask->rect.W() + (x0 - mask->rect.l);
      for (int i = 0; i < n; ++i)
        cover[size_t(i)] = uint8_t(detail::Div255(uint32_t(a ? a[i] : ca) * mrow[i]));
      a = cover.data();
    }
    Pixel* d = target.px.data() + size_t(y - target.rect.t) * tw + (x0 - target.rect.l);
    if (grouped && y >= group.rect.t && y < group.rect.b && x0 >= group.rect.l && x1 <= group.rect.r) {
      const Pixel* src = nullptr;
      if (paint.kind != PaintKind::kSolid) {
        if (int(span.size()) < n) span.resize(size_t(n));
        PaintSpan(paint, inv, pt, x0, y, n, span.data());
        src = span.data();
      }
      GroupSpan(target, y, x0, n, src, solid, a, uint32_t(ca));
      return;
    }
    if (paint.kind == PaintKind::kSolid) {
      if (!a) {  // constant coverage: one colour, one factor for what is below
        const Pixel s = ca == 255 ? solid : Scale(solid, uint32_t(ca));
        if ((s >> 24) == 255) std::fill_n(d, n, s);
        else kernels->fillSolid(d, s, n);
        return;
      }
      kernels->blendSolid(d, solid, a, n);
      return;
    }
    if (int(span.size()) < n) span.resize(size_t(n));
    PaintSpan(paint, inv, pt, x0, y, n, span.data());
    kernels->blend(d, span.data(), a, uint32_t(ca), n);
  }, [&](int y, int x0, int x1) {
    // The rows of a shape are apart in memory: ask for a later row's pixels
    // while this one is drawn.
    x0 = std::max(x0, area.l);
    x1 = std::min(x1, area.r - 1);
    if (y >= area.b || x0 > x1) return;
    kernels->prefetch(target.px.data() + size_t(y - target.rect.t) * tw + (x0 - target.rect.l), 0, 1, x1 - x0 + 1);
  });
}

void Canvas::Fill(const Path& path, FillRule rule, const Paint& paint) { s_->Draw(path, rule, paint); }

void Canvas::DrawStroke(const Path& path, const Stroke& stroke, const Paint& paint) {
  State& s = *s_;
  if (s.targets.empty() || path.Empty()) return;
  // A stroke wholly outside what can be drawn is not outlined at all: its
  // reach past the path's points is at most half the width times the miter
  // limit (or the diagonal of a square cap).
  const Mask* building = s.Building();
  const Rect r = building ? building->rect : s.DrawRect(int(s.targets.size()) - 1);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Point& p : path.points()) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const float reach = std::max(stroke.width, 1.f) * 0.5f * std::max(stroke.miterLimit, 1.5f) + 1;
  if (x1 + reach < float(r.l) || x0 - reach > float(r.r) || y1 + reach < float(r.t) || y0 - reach > float(r.b))
    return;  // NaN comparisons are false: such paths go on
  s.strokeArea.Clear();
  StrokeToPath(path, stroke, &s.strokeArea, &s.strokeBuffers);
  s.Draw(s.strokeArea, FillRule::kNonZero, paint);
}

bool Canvas::PushLayer(const LayerOptions& options) {
  State& s = *s_;
  if (s.targets.empty()) return false;
  if (s.Building()) {
    ++s.skippedLayers;
    return true;
  }
  Target t;
  t.options = options;
  const Target& parent = s.targets.back();
  int margin = 0;
  for (const Filter& f : options.filters) margin += detail::FilterMargin(f);
  margin = std::min(margin, detail::kMaxFilterSpread);
  // What the filters spread into view, from the content's box and from just outside what is drawn.
  auto grown = [margin](Rect a) { return Rect{a.l - margin, a.t - margin, a.r + margin, a.b + margin}; };
  Rect r = grown(s.DrawRect(int(s.targets.size()) - 1));
  if (options.hasBounds) r = r.And(grown(Rect{options.left, options.top, options.right, options.bottom}));
  r = r.And(grown(parent.rect));
  size_t bytes = size_t(r.W()) * size_t(r.H()) * sizeof(Pixel);
  if (parent.dead || s.Depth() >= s.limits.maxDepth || r.W() > s.limits.maxWidth + 2 * margin ||
      r.H() > s.limits.maxHeight + 2 * margin || !s.Reserve(bytes)) {
    t.dead = true;
    if (!parent.dead) ++s.stats.refused;
    s.targets.push_back(std::move(t));
    return false;
  }
  t.rect = r;
  t.bytes = bytes;
  State::Take(&s.pixelPool, &t.px, size_t(r.W()) * r.H());
  s.targets.push_back(std::move(t));
  return true;
}

void Canvas::PopLayer() {
  State& s = *s_;
  if (s.skippedLayers > 0) {
    --s.skippedLayers;
    return;
  }
  if (s.targets.size() < 2) return;
  // Masks begun inside the layer end with it.
  const int level = int(s.targets.size()) - 1;
  while (!s.masks.empty() && s.masks.back().level >= level) {
    s.Release(s.masks.back().bytes);
    State::Give(&s.coverPool, &s.masks.back().cov);
    s.masks.pop_back();
  }
  Target layer = std::move(s.targets.back());
  s.targets.pop_back();
  struct Recycle {  // the layer's buffer goes back to the pool on every way out
    State& s;
    std::vector<Pixel>& px;
    ~Recycle() { State::Give(&s.pixelPool, &px); }
  } recycle{s, layer.px};
  s.Release(layer.bytes);
  if (layer.dead || layer.rect.Empty()) return;
  const int w = layer.rect.W(), h = layer.rect.H();
  for (const Filter& f : layer.options.filters) {
    size_t work = detail::FilterWork(f, w, h);
    if (work > s.filterBudget - std::min(s.filterBudget, s.filterWork)) {  // past the frame's budget: left out
      ++s.stats.refused;
      continue;
    }
    s.filterWork += work;
    detail::ApplyFilter(f, layer.px.data(), w, h, &s.scratch, layer.rect.l, layer.rect.t);
  }
  detail::PixelTransform pt;
  pt.Set(layer.options.transform);
  if (!pt.identity)
    for (Pixel& p : layer.px) p = pt.Apply(p);

  Target& parent = s.targets.back();
  const Mask* mask = s.ActiveMask(level - 1);
  if (mask && mask->dead) return;
  Rect r = layer.rect.And(s.DrawRect(level - 1));
  if (mask) r = r.And(mask->rect);
  if (r.Empty()) return;
  const BlendMode mode = layer.options.blend;
  if (mode == BlendMode::kNormal) {  // the usual case: the span kernel
    for (int y = r.t; y < r.b; ++y) {
      const Pixel* src = layer.px.data() + size_t(y - layer.rect.t) * w + (r.l - layer.rect.l);
      Pixel* dst = parent.px.data() + size_t(y - parent.rect.t) * parent.rect.W() + (r.l - parent.rect.l);
      const uint8_t* cov = mask ? mask->cov.data() + size_t(y - mask->rect.t) * mask->rect.W() + (r.l - mask->rect.l)
                                : nullptr;
      s.kernels->blend(dst, src, cov, 255, r.W());
    }
    return;
  }
  for (int y = r.t; y < r.b; ++y) {
    const Pixel* src = layer.px.data() + size_t(y - layer.rect.t) * w + (r.l - layer.rect.l);
    Pixel* dst = parent.px.data() + size_t(y - parent.rect.t) * parent.rect.W() + (r.l - parent.rect.l);
    const uint8_t* cov = mask ? mask->cov.data() + size_t(y - mask->rect.t) * mask->rect.W() + (r.l - mask->rect.l)
                              : nullptr;
    detail::BlendRow(mode, src, cov, dst, r.W());
  }
}

bool Canvas::BeginFillGroup(int left, int top, int right, int bottom) {
  State& s = *s_;
  if (s.targets.empty() || s.skippedMasks > 0 || s.maskGroup.active || s.group.active) return false;
  if (Mask* m = s.Building()) {
    State::MaskGroup& g = s.maskGroup;
    g.rect = m->rect.And(Rect{left, top, right, bottom});
    g.bytes = size_t(g.rect.W()) * size_t(g.rect.H());
    if (m->dead || g.rect.Empty() || !s.Reserve(g.bytes)) return false;
    State::Take(&s.coverPool, &g.cov, g.bytes);
    g.active = true;
    return true;
  }
  const int level = int(s.targets.size()) - 1;
  if (s.targets.back().dead) return false;
  State::FillGroup& g = s.group;
  g.rect = s.DrawRect(level).And(Rect{left, top, right, bottom});
  const size_t n = size_t(g.rect.W()) * size_t(g.rect.H());
  g.bytes = n * (1 + sizeof(uint32_t));
  if (g.rect.Empty() || !s.Reserve(g.bytes)) return false;
  if (g.marked.size() < n) {  // kept for the next groups: all zero again after each
    g.marked.resize(n, 0);
    g.slot.resize(n);
  }
  g.level = level;
  g.shares.clear();
  g.active = true;
  return true;
}

void Canvas::State::GroupSpan(Target& target, int y, int x0, int n, const Pixel* s, Pixel solid, const uint8_t* a,
                              uint32_t ca) {
  FillGroup& g = group;
  const size_t at = size_t(y - g.rect.t) * size_t(g.rect.W()) + size_t(x0 - g.rect.l);
  uint8_t* marked = g.marked.data() + at;
  uint32_t* slot = g.slot.data() + at;
  Pixel* d = target.px.data() + size_t(y - target.rect.t) * size_t(target.rect.W()) + size_t(x0 - target.rect.l);
  auto one = [&](int i) {
    const uint32_t c = a ? a[i] : ca;
    if (!c) return;
    const Pixel p = s ? s[i] : solid;
    if (!marked[i]) {
      if (c == 255 || g.shares.size() >= kMaxShares) {
        d[i] = detail::Over(c == 255 ? p : detail::Scale(p, c), d[i]);
        return;
      }
      marked[i] = 1;
      slot[i] = uint32_t(g.shares.size());
      g.shares.push_back({uint32_t(d + i - target.px.data()), uint32_t(at + size_t(i)), detail::Scale(p, c), c});
      return;
    }
    // Fills that tile an area do not overlap, so the part that fits beside
    // the pixel's earlier fills is added to them; only what is left over
    // (past a whole pixel) is taken to lie over them, and hides them as a
    // fill drawn over them would.
    FillGroup::Share& sh = g.shares[slot[i]];
    const uint32_t had = sh.claimed;
    const uint32_t over = had + c > 255 ? had + c - 255 : 0;
    const uint32_t hidden = std::min<uint32_t>(255, (over * (p >> 24) + had / 2) / had);
    sh.g = detail::AddSat(c == 255 ? p : detail::Scale(p, c), detail::Scale(sh.g, 255 - hidden));
    sh.claimed = std::min<uint32_t>(had + c, 255);
  };
  // Runs of pixels wholly covered and without shares are drawn as outside
  // a group (eight at a time where they can be told apart so); the others
  // one by one.
  const uint64_t all = ~uint64_t(0);
  auto full = [&](int k) { return (a ? a[k] : ca) == 255 && !marked[k]; };
  int i = 0;
  while (i < n) {
    int j = i;
    for (; j + 8 <= n; j += 8) {
      uint64_t c8 = ca == 255 ? all : 0, m8;
      if (a) std::memcpy(&c8, a + j, 8);
      std::memcpy(&m8, marked + j, 8);
      if (c8 != all || m8 != 0) break;
    }
    while (j < n && full(j)) ++j;
    if (j > i) {
      const int len = j - i;
      if (s) kernels->blend(d + i, s + i, nullptr, 255, len);
      else if ((solid >> 24) == 255) std::fill_n(d + i, len, solid);
      else kernels->fillSolid(d + i, solid, len);
      i = j;
      continue;
    }
    one(i++);
  }
}

void Canvas::State::EndGroup() {
  FillGroup& g = group;
  if (!g.active) return;
  g.active = false;
  Pixel* px = size_t(g.level) < targets.size() ? targets[size_t(g.level)].px.data() : nullptr;
  for (const FillGroup::Share& sh : g.shares) {
    if (px) px[sh.pos] = detail::Over(sh.g, px[sh.pos]);
    g.marked[sh.mark] = 0;
  }
  g.shares.clear();
  Release(g.bytes);
}

void Canvas::EndFillGroup() {
  State& s = *s_;
  State::MaskGroup& g = s.maskGroup;
  if (g.active) {
    g.active = false;
    if (Mask* m = s.Building()) {
      for (int y = g.rect.t; y < g.rect.b; ++y) {  // union with what the mask covers already
        const uint8_t* from = g.cov.data() + size_t(y - g.rect.t) * g.rect.W();
        uint8_t* row = m->cov.data() + size_t(y - m->rect.t) * m->rect.W() + (g.rect.l - m->rect.l);
        for (int i = 0; i < g.rect.W(); ++i)
          row[i] = uint8_t(from[i] + detail::Div255(uint32_t(row[i]) * (255 - from[i])));
      }
    }
    s.Release(g.bytes);
    State::Give(&s.coverPool, &g.cov);
    return;
  }
  s.EndGroup();
}

bool Canvas::BeginMask() { return BeginMask(-0x40000000, -0x40000000, 0x40000000, 0x40000000); }

bool Canvas::BeginMask(int left, int top, int right, int bottom) {
  State& s = *s_;
  if (s.targets.empty()) return false;
  if (s.Building()) {
    ++s.skippedMasks;
    return true;
  }
  Mask m;
  m.level = int(s.targets.size()) - 1;
  const Target& t = s.targets.back();
  m.rect = t.rect.And(Rect{left, top, right, bottom});
  size_t bytes = size_t(m.rect.W()) * size_t(m.rect.H());
  if (t.dead || s.Depth() >= s.limits.maxDepth || !s.Reserve(bytes)) {
    m.dead = true;
    if (!t.dead) ++s.stats.refused;
    s.masks.push_back(std::move(m));
    return false;
  }
  m.bytes = bytes;
  State::Take(&s.coverPool, &m.cov, bytes);
  s.masks.push_back(std::move(m));
  return true;
}

void Canvas::EndMask() {
  State& s = *s_;
  if (s.skippedMasks > 0) return;  // the nested mask's content is part of the outer one
  Mask* m = s.Building();
  if (!m) return;
  m->building = false;
  const Mask* outer = nullptr;
  for (size_t i = s.masks.size() - 1; i-- > 0;)
    if (!s.masks[i].building && s.masks[i].level == m->level) {
      outer = &s.masks[i];
      break;
    }
  if (!outer || m->dead) return;
  if (outer->dead) {
    m->dead = true;
    return;
  }
  // Outside the outer mask's rectangle nothing shows.
  const Rect& o = outer->rect;
  for (int y = m->rect.t; y < m->rect.b; ++y) {
    uint8_t* row = m->cov.data() + size_t(y - m->rect.t) * m->rect.W();
    for (int x = m->rect.l; x < m->rect.r; ++x) {
      uint32_t k = (y >= o.t && y < o.b && x >= o.l && x < o.r) ? outer->cov[size_t(y - o.t) * o.W() + (x - o.l)] : 0;
      row[x - m->rect.l] = uint8_t(detail::Div255(uint32_t(row[x - m->rect.l]) * k));
    }
  }
}

void Canvas::PopMask() {
  State& s = *s_;
  if (s.skippedMasks > 0) {
    --s.skippedMasks;
    return;
  }
  if (s.masks.empty()) return;
  s.Release(s.masks.back().bytes);
  State::Give(&s.coverPool, &s.masks.back().cov);
  s.masks.pop_back();
}

void WriteRgb(const Pixel* src, int width, int height, int srcStride, uint32_t* out, size_t strideBytes) {
  const detail::SpanKernels& k = detail::Kernels();
  for (int y = 0; y < height; ++y)
    k.rgb(src + size_t(y) * srcStride, reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * strideBytes),
          width);
}

void Canvas::WriteRgb(uint32_t* out, size_t strideBytes) const {
  if (s_->targets.empty()) return;
  const Target& t = s_->targets[0];
  render::WriteRgb(t.px.data(), t.rect.W(), t.rect.H(), t.rect.W(), out, strideBytes);
}

const Stats& Canvas::GetStats() const { return s_->stats; }

}  // namespace render

// The span kernels, built twice in this file: portable, and for SSE2 (on
// 32-bit x86 through a target region, with SSE arithmetic in place of the
// x87 unit; used only where the processor's feature bits show SSE2, so that
// older processors still run the portable ones).
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define SPAN_HAVE_SSE2 1
#endif

namespace render {
namespace detail {

namespace span_portable {
#include "span_impl.h"
}  // namespace span_portable

const SpanKernels& PortableKernels() { return span_portable::kKernels; }

#if defined(SPAN_HAVE_SSE2)
#if defined(__i386__) && !defined(__SSE2_MATH__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#define SPAN_TARGET_PUSHED 1
#endif
namespace span_sse2 {
#define SPAN_SSE2 1
#include "span_impl.h"
#undef SPAN_SSE2
}  // namespace span_sse2
#if defined(SPAN_TARGET_PUSHED)
#pragma GCC pop_options
#undef SPAN_TARGET_PUSHED
#endif

const SpanKernels* Sse2Kernels() {
#if defined(__x86_64__)
  return &span_sse2::kKernels;  // every x86-64 processor has SSE2
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & bit_SSE2)) return nullptr;
  return &span_sse2::kKernels;
#endif
}
#else
const SpanKernels* Sse2Kernels() { return nullptr; }
#endif

static const SpanKernels* g_chosen = nullptr;

const SpanKernels& Kernels() {
  if (!g_chosen) g_chosen = Sse2Kernels() ? Sse2Kernels() : &PortableKernels();
  return *g_chosen;
}

void UsePortableKernels() { g_chosen = &PortableKernels(); }

}  // namespace detail
}  // namespace render
