#include "draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "drawing.h"
#include "attached.h"
#include "notes.h"
#include "shape_paths.h"

namespace display {

namespace {

render::Matrix ToRender(const swf::Matrix& m) {
  render::Matrix r;
  r.a = static_cast<float>(m.a);
  r.b = static_cast<float>(m.b);
  r.c = static_cast<float>(m.c);
  r.d = static_cast<float>(m.d);
  r.tx = static_cast<float>(m.tx);
  r.ty = static_cast<float>(m.ty);
  return r;
}

render::ColorTransform ToRender(const swf::ColorTransform& c) {
  render::ColorTransform r;
  const int mul[4] = {c.mulR, c.mulG, c.mulB, c.mulA}, add[4] = {c.addR, c.addG, c.addB, c.addA};
  for (int i = 0; i < 4; ++i) {
    r.mul[i] = mul[i] / 256.0f;
    r.add[i] = static_cast<float>(add[i]);
  }
  return r;
}

render::Rgba ToRender(swf::Rgba c) {
  render::Rgba r;
  r.r = c.r;
  r.g = c.g;
  r.b = c.b;
  r.a = c.a;
  return r;
}

void ToRender(const Path& p, render::Path* out) {
  out->Clear();
  size_t k = 0;
  for (Path::Verb v : p.verbs) {
    switch (v) {
      case Path::kMove: out->MoveTo(p.xy[k], p.xy[k + 1]); k += 2; break;
      case Path::kLine: out->LineTo(p.xy[k], p.xy[k + 1]); k += 2; break;
      case Path::kQuad: out->QuadTo(p.xy[k], p.xy[k + 1], p.xy[k + 2], p.xy[k + 3]); k += 4; break;
      case Path::kClose: out->Close(); break;
    }
  }
}

}  // namespace

// A shape's paths as ShapePaths gives them through the identity (twips),
// with what they were made from, to check that the shape is still the same.
struct CachedShape {
  std::vector<swf::Edge> edges;
  std::vector<swf::Shape::StyleSet> sets;
  size_t fills = 0, lines = 0;
  bool nonZero = false;
  std::vector<bool> noClose;
  std::vector<StyleSetPaths> paths;
  std::vector<size_t> styles;  // per fill, then per stroke, in order: its style's index
  uint32_t used = 0;  // the last frame that drew it
};

struct ShapeCache::Impl {
  std::unordered_map<const swf::Shape*, CachedShape> shapes;
  size_t edges = 0;  // kept in all entries
  uint32_t frame = 0;  // counts the frames drawn
  // Bounds on what is kept: no shape of more than kMaxEdges edges, at most
  // kMaxTotal edges in all (shapes not drawn lately make room).
  static constexpr size_t kMaxEdges = 16384, kMaxTotal = 262144;
  // Twips whose float is exact: the points map as ShapePaths maps them.
  static constexpr int32_t kExact = 1 << 24;

  static bool Same(const CachedShape& c, const swf::Shape& s) {
    if (c.edges.size() != s.edges.size() || c.sets.size() != s.sets.size() || c.fills != s.fills.size() ||
        c.lines != s.lines.size() || c.nonZero != s.nonZero)
      return false;
    for (size_t i = 0; i < s.lines.size(); ++i)
      if (c.noClose[i] != s.lines[i].noClose) return false;
    for (size_t i = 0; i < s.sets.size(); ++i)
      if (c.sets[i].firstFill != s.sets[i].firstFill || c.sets[i].firstLine != s.sets[i].firstLine) return false;
    for (size_t i = 0; i < s.edges.size(); ++i) {
      const swf::Edge &a = c.edges[i], &b = s.edges[i];
      if (a.from.x != b.from.x || a.from.y != b.from.y || a.to.x != b.to.x || a.to.y != b.to.y ||
          a.curved != b.curved || a.fill0 != b.fill0 || a.fill1 != b.fill1 || a.line != b.line ||
          (a.curved && (a.control.x != b.control.x || a.control.y != b.control.y)))
        return false;
    }
    return true;
  }

  // The entry for shape, made now if it is not kept or has changed; null
  // where the shape is not kept.
  const CachedShape* Get(const swf::Shape& shape) {
    auto it = shapes.find(&shape);
    if (it != shapes.end()) {
      if (Same(it->second, shape)) {
        it->second.used = frame;
        return &it->second;
      }
      edges -= it->second.edges.size();
      shapes.erase(it);
    }
    if (shape.edges.size() > kMaxEdges) return nullptr;
    for (const swf::Edge& e : shape.edges)
      if (std::abs(e.from.x) >= kExact || std::abs(e.from.y) >= kExact || std::abs(e.to.x) >= kExact ||
          std::abs(e.to.y) >= kExact || std::abs(e.control.x) >= kExact || std::abs(e.control.y) >= kExact)
        return nullptr;
    if (edges + shape.edges.size() > kMaxTotal) {  // what this frame and the last did not draw goes
      for (auto i = shapes.begin(); i != shapes.end();) {
        if (i->second.used + 1 < frame) {
          edges -= i->second.edges.size();
          i = shapes.erase(i);
        } else {
          ++i;
        }
      }
      if (edges + shape.edges.size() > kMaxTotal) return nullptr;
    }
    CachedShape& c = shapes[&shape];
    c.edges = shape.edges;
    c.sets = shape.sets;
    c.fills = shape.fills.size();
    c.lines = shape.lines.size();
    c.nonZero = shape.nonZero;
    c.noClose.resize(shape.lines.size());
    for (size_t i = 0; i < shape.lines.size(); ++i) c.noClose[i] = shape.lines[i].noClose;
    long budget = static_cast<long>(shape.edges.size()) * 2;
    c.paths = ShapePaths(shape, swf::Matrix(), 1, &budget);
    for (const StyleSetPaths& set : c.paths) {
      for (const FillPath& f : set.fills) c.styles.push_back(static_cast<size_t>(f.style - shape.fills.data()));
      for (const StrokePath& l : set.strokes) c.styles.push_back(static_cast<size_t>(l.style - shape.lines.data()));
    }
    c.used = frame;
    edges += shape.edges.size();
    return &c;
  }
};

ShapeCache::ShapeCache() : impl(new Impl) {}
ShapeCache::~ShapeCache() = default;

namespace {

// A kept path (twips) through m into out, as ShapePaths and ToRender make it.
void MapPath(const Path& p, const swf::Matrix& m, render::Path* out) {
  out->Clear();
  auto x = [&m](float u, float v) { return static_cast<float>(m.a * double(u) + m.c * double(v) + m.tx); };
  auto y = [&m](float u, float v) { return static_cast<float>(m.b * double(u) + m.d * double(v) + m.ty); };
  size_t k = 0;
  const float* xy = p.xy.data();
  for (Path::Verb v : p.verbs) {
    switch (v) {
      case Path::kMove: out->MoveTo(x(xy[k], xy[k + 1]), y(xy[k], xy[k + 1])); k += 2; break;
      case Path::kLine: out->LineTo(x(xy[k], xy[k + 1]), y(xy[k], xy[k + 1])); k += 2; break;
      case Path::kQuad:
        out->QuadTo(x(xy[k], xy[k + 1]), y(xy[k], xy[k + 1]), x(xy[k + 2], xy[k + 3]), y(xy[k + 2], xy[k + 3]));
        k += 4;
        break;
      case Path::kClose: out->Close(); break;
    }
  }
}

class Drawer {
 public:
  Drawer(render::Canvas* c, Dictionary* d, Context* n, ShapeCache* cache)
      : canvas_(c), dict_(d), own_(d), notes_(n), cache_(cache) {}

  void Run(const std::vector<DrawItem>& items) {
    for (const DrawItem& item : items) {
      dict_ = item.dict ? item.dict : own_;  // a loaded movie's characters are its own
      switch (item.kind) {
        case DrawItem::kBeginMask:
          ++masking_;
          if (!(item.hasBounds ? canvas_->BeginMask(item.left, item.top, item.right, item.bottom) : canvas_->BeginMask()))
            notes_->Note(swf::Note::kUnsupported, "limit: masks and layers nested too deep are not drawn");
          break;
        case DrawItem::kEndMask:
          masking_ = std::max(0, masking_ - 1);
          canvas_->EndMask();
          break;
        case DrawItem::kPopMask: canvas_->PopMask(); break;
        case DrawItem::kPushLayer: PushLayer(item); break;
        case DrawItem::kPopLayer: canvas_->PopLayer(); layers_ = std::max(0, layers_ - 1); break;
        case DrawItem::kShape: Shape(item); break;
        case DrawItem::kText: Text(item); break;
        case DrawItem::kVideo: Video(item); break;
        case DrawItem::kBitmap: Bitmap(item); break;
      }
      if (points_ <= 0) {
        notes_->Note(swf::Note::kUnsupported, "limit: more than " + std::to_string(kMaxPointsPerFrame) + " points in a frame; the rest are not drawn");
        // Close what is open so that the canvas is left whole.
        done_ = true;
      }
      if (done_) break;
    }
  }

 private:
  void PushLayer(const DrawItem& item) {
    render::LayerOptions o;
    // A layer holds what its content covers (the canvas adds the room its
    // filters spread into).
    if (item.hasBounds) {
      o.hasBounds = true;
      o.left = item.left;
      o.top = item.top;
      o.right = item.right;
      o.bottom = item.bottom;
    }
    uint8_t blend = item.blend;
    // Alpha and erase act on the layer they are in: outside one, normal.
    if ((blend == swf::kBlendAlpha || blend == swf::kBlendErase) && layers_ == 0) blend = swf::kBlendNormal;
    o.blend = static_cast<render::BlendMode>(std::max<int>(blend, 1) - 1);
    double scale = item.stageScale * 20;  // filter pixels to target pixels
    if (item.filters)
      for (const swf::Filter& f : *item.filters) {
        render::Filter r;
        switch (f.kind) {
          case swf::Filter::kBlur: r.kind = render::FilterKind::kBlur; break;
          case swf::Filter::kGlow: r.kind = render::FilterKind::kGlow; break;
          case swf::Filter::kDropShadow: r.kind = render::FilterKind::kDropShadow; break;
          case swf::Filter::kBevel: r.kind = render::FilterKind::kBevel; break;
          case swf::Filter::kGradientGlow: r.kind = render::FilterKind::kGradientGlow; break;
          case swf::Filter::kGradientBevel: r.kind = render::FilterKind::kGradientBevel; break;
          case swf::Filter::kConvolution: r.kind = render::FilterKind::kConvolution; break;
          case swf::Filter::kColorMatrix: r.kind = render::FilterKind::kColorMatrix; break;
          case swf::Filter::kDisplacementMap: r.kind = render::FilterKind::kDisplacementMap; break;
        }
        r.blurX = static_cast<float>(f.blurX * scale);
        r.blurY = static_cast<float>(f.blurY * scale);
        r.passes = std::max(0, std::min(f.passes, 3));
        r.color = ToRender(f.color);
        r.strength = static_cast<float>(f.strength);
        r.angle = static_cast<float>(f.angle);
        r.distance = static_cast<float>(f.distance * scale);
        r.inner = f.inner;
        r.knockout = f.knockout;
        r.hideObject = !f.compositeSource;
        r.highlight = ToRender(f.highlight);
        r.onTop = f.onTop;
        for (const swf::GradientStop& g : f.gradient) {
          render::GradientStop stop;
          stop.ratio = g.ratio;
          stop.color = ToRender(g.color);
          if (r.gradient.empty() || stop.ratio >= r.gradient.back().ratio) r.gradient.push_back(stop);
        }
        r.matrixX = f.matrixX;
        r.matrixY = f.matrixY;
        r.divisor = f.divisor;
        r.bias = f.bias;
        r.clamp = f.clamp;
        r.preserveAlpha = f.preserveAlpha;
        r.matrix = f.matrix;
        // The map is placed from the object's origin and follows the
        // stage's scale, not the object's.
        r.map = f.map.empty() ? nullptr : f.map.data();
        r.mapWidth = f.mapWidth;
        r.mapHeight = f.mapHeight;
        r.mapScale = static_cast<float>(scale);
        r.mapX = static_cast<float>(item.matrix.tx + f.mapX * scale);
        r.mapY = static_cast<float>(item.matrix.ty + f.mapY * scale);
        r.scaleX = static_cast<float>(f.scaleX * scale);
        r.scaleY = static_cast<float>(f.scaleY * scale);
        r.componentX = f.componentX;
        r.componentY = f.componentY;
        r.mode = static_cast<render::Filter::Mode>(std::min<int>(f.mode, render::Filter::kColor));
        o.filters.push_back(std::move(r));
      }
    if (!canvas_->PushLayer(o)) notes_->Note(swf::Note::kUnsupported, "limit: masks and layers nested too deep are not drawn");
    ++layers_;
  }

  // The paint of a fill style; false when it cannot be drawn.
  bool MakePaint(const swf::FillStyle& f, const swf::Matrix& m, const swf::ColorTransform& cx, render::Paint* p,
                 render::Gradient* g) {
    if (f.kind == swf::FillStyle::kSolid) {
      *p = render::Paint::Solid(ToRender(f.color));
    } else if (f.kind == swf::FillStyle::kBitmap) {
      const render::Image* image = drawing_ ? drawing_->Image(f.bitmap) : dict_->Bitmap(f.bitmap);
      if (!image) return false;
      render::BitmapPaint b;
      b.image = image;
      b.matrix = render::Concat(ToRender(f.matrix), ToRender(m));
      b.clipped = f.clipped;
      b.smoothed = f.smoothed;
      *p = render::Paint::Of(b);
    } else {
      g->kind = f.kind == swf::FillStyle::kLinear  ? render::GradientKind::kLinear
                : f.kind == swf::FillStyle::kFocal ? render::GradientKind::kFocal
                                                   : render::GradientKind::kRadial;
      g->spread = static_cast<render::Spread>(std::min<int>(f.spread, 2));
      g->interpolation = f.interpolation ? render::Interpolation::kLinearRGB : render::Interpolation::kSRGB;
      g->focal = static_cast<float>(f.focal);
      g->matrix = render::Concat(ToRender(f.matrix), ToRender(m));
      g->count = static_cast<int>(std::min<size_t>(f.stops.size(), render::Gradient::kMaxStops));
      for (int i = 0; i < g->count; ++i) {
        g->stops[i].ratio = f.stops[static_cast<size_t>(i)].ratio;
        g->stops[i].color = ToRender(f.stops[static_cast<size_t>(i)].color);
      }
      if (g->count == 0) return false;
      *p = render::Paint::Of(*g);
    }
    p->transform = ToRender(cx);
    return true;
  }

  // A fill of the shape drawn now, along path.
  void FillShape(const render::Path& path, const swf::FillStyle& style, bool nonZero, const DrawItem& item,
                 long points) {
    render::Paint paint;
    render::Gradient gradient;
    if (!MakePaint(style, item.matrix, item.color, &paint, &gradient)) return;
    points_ -= points;
    canvas_->Fill(path, nonZero ? render::FillRule::kNonZero : render::FillRule::kEvenOdd, paint);
  }

  // The count fills of one style set, map(i, path) giving each one's path
  // and fill(i, path) drawing it. Where two of them meet they are drawn as
  // one group, so that nothing below shows along their common edges.
  template <class Map, class Fill>
  void Fills(size_t count, bool meet, Map&& map, Fill&& fill) {
    if (!meet || count < 2) {
      for (size_t i = 0; i < count; ++i) {
        map(i, &path_);
        fill(i, path_);
      }
      return;
    }
    if (group_.size() < count) group_.resize(count);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < count; ++i) {
      map(i, &group_[i]);
      for (const render::Point& p : group_[i].points()) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    }
    auto pixel = [](float v, float add) {
      return static_cast<int>(std::max(-1e9f, std::min(1e9f, std::floor(v) + add)));
    };
    const bool grouped = x0 <= x1 && y0 <= y1 &&
                         canvas_->BeginFillGroup(pixel(x0, -1), pixel(y0, -1), pixel(x1, 2), pixel(y1, 2));
    for (size_t i = 0; i < count; ++i) fill(i, group_[i]);
    if (grouped) canvas_->EndFillGroup();
  }

  // A stroke of the shape drawn now, its path in path_ already.
  void StrokeShape(const swf::LineStyle& l, float width, const DrawItem& item, long points) {
    render::Paint paint;
    render::Gradient gradient;
    if (l.hasFill) {
      if (!MakePaint(l.fill, item.matrix, item.color, &paint, &gradient)) return;
    } else {
      paint = render::Paint::Solid(ToRender(l.color));
      paint.transform = ToRender(item.color);
    }
    points_ -= points;
    render::Stroke st;
    st.width = width;
    st.startCap = static_cast<render::Cap>(std::min<int>(l.startCap, 2));
    st.endCap = static_cast<render::Cap>(std::min<int>(l.endCap, 2));
    st.join = static_cast<render::Join>(std::min<int>(l.join, 2));
    st.miterLimit = static_cast<float>(std::max(1.0, l.miterLimit));
    canvas_->DrawStroke(path_, st, paint);
  }

  void Shape(const DrawItem& item) {
    drawing_ = item.drawing;
    // A movie's own shapes through the cache: not a script's drawing, not
    // sliced, no stroke hinted to whole pixels (its points move per frame).
    bool hinted = false;
    for (const swf::LineStyle& l : item.shape->lines) hinted = hinted || l.pixelHinting;
    const CachedShape* kept =
        cache_ && !item.slice && !item.drawing && !hinted ? cache_->impl->Get(*item.shape) : nullptr;
    if (kept) {
      const swf::Shape& shape = *item.shape;
      const long need = static_cast<long>(shape.edges.size()) * 2;
      if (points_ < need) {
        points_ = 0;
        return;
      }
      points_ -= need;
      size_t k = 0;
      for (const StyleSetPaths& set : kept->paths) {
        Fills(
            set.fills.size(), set.meet,
            [&](size_t i, render::Path* out) { MapPath(set.fills[i].path, item.matrix, out); },
            [&](size_t i, const render::Path& path) {
              const FillPath& f = set.fills[i];
              FillShape(path, shape.fills[kept->styles[k + i]], f.nonZero, item,
                        static_cast<long>(f.path.xy.size() / 2));
            });
        k += set.fills.size();
        if (masking_) {  // a mask is its shapes' fills: their line styles leave it as it is
          k += set.strokes.size();
          continue;
        }
        for (const StrokePath& s : set.strokes) {
          const swf::LineStyle& l = shape.lines[kept->styles[k++]];
          MapPath(s.path, item.matrix, &path_);
          StrokeShape(l, StrokeWidth(l, item.matrix, item.stageScale), item, static_cast<long>(s.path.xy.size() * 2));
        }
      }
      return;
    }
    std::vector<StyleSetPaths> sets = item.slice ? SlicedShapePaths(*item.shape, *item.slice, item.stageScale, &points_)
                                                 : ShapePaths(*item.shape, item.matrix, item.stageScale, &points_);
    for (const StyleSetPaths& set : sets) {
      Fills(
          set.fills.size(), set.meet, [&](size_t i, render::Path* out) { ToRender(set.fills[i].path, out); },
          [&](size_t i, const render::Path& path) {
            const FillPath& f = set.fills[i];
            FillShape(path, *f.style, f.nonZero, item, static_cast<long>(f.path.xy.size() / 2));
          });
      if (masking_) continue;  // as above
      for (const StrokePath& s : set.strokes) {
        float width = s.width;
        if (s.style->pixelHinting) {
          Path hinted = s.path;
          HintStroke(&hinted, &width);
          ToRender(hinted, &path_);
        } else {
          ToRender(s.path, &path_);
        }
        StrokeShape(*s.style, width, item, static_cast<long>(s.path.xy.size() * 2));
      }
    }
  }

  // One glyph's outline through m: font units scaled to height, at (x, y).
  void Glyph(const player::text::PlacedGlyph& g, const swf::Matrix& m, const swf::ColorTransform& cx) {
    if (!g.font || g.glyph >= g.font->glyphs.size() || g.font->em <= 0) return;
    const player::text::Glyph& glyph = g.font->glyphs[g.glyph];
    double k = static_cast<double>(g.height) / g.font->em;
    swf::Matrix place;
    place.a = place.d = k;
    place.tx = g.x;
    place.ty = g.y;
    swf::Matrix t = swf::Multiply(m, place);
    auto map = [&t](player::text::Point p, float* x, float* y) {
      *x = static_cast<float>(t.a * p.x + t.c * p.y + t.tx);
      *y = static_cast<float>(t.b * p.x + t.d * p.y + t.ty);
    };
    path_.Clear();
    for (const player::text::Contour& c : glyph.contours) {
      float x, y;
      map(c.start, &x, &y);
      path_.MoveTo(x, y);
      for (const player::text::Segment& s : c.segments) {
        float ex, ey;
        map(s.to, &ex, &ey);
        if (s.curved) {
          float qx, qy;
          map(s.control, &qx, &qy);
          path_.QuadTo(qx, qy, ex, ey);
        } else {
          path_.LineTo(ex, ey);
        }
      }
      path_.Close();
      points_ -= static_cast<long>(c.segments.size() + 1);
    }
    if (path_.Empty()) return;
    swf::Rgba c{g.color.r, g.color.g, g.color.b, g.color.a};
    render::Paint p = render::Paint::Solid(ToRender(c));
    p.transform = ToRender(cx);
    // The system draws device fonts: smooth whatever the stage's quality.
    const render::Quality quality = canvas_->GetQuality();
    if (g.font->device) canvas_->SetQuality(render::Quality::kHigh);
    canvas_->Fill(path_, render::FillRule::kNonZero, p);
    canvas_->SetQuality(quality);
  }

  // The quad of a twips rectangle through m.
  static void Quad(const swf::Matrix& m, double x0, double y0, double x1, double y1, render::Path* p) {
    const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
      float x = static_cast<float>(m.a * xs[i] + m.c * ys[i] + m.tx);
      float y = static_cast<float>(m.b * xs[i] + m.d * ys[i] + m.ty);
      if (i == 0) p->MoveTo(x, y);
      else p->LineTo(x, y);
    }
    p->Close();
  }

  static render::Rgba Opaque(uint32_t rgb) {
    render::Rgba c;
    c.r = static_cast<uint8_t>(rgb >> 16);
    c.g = static_cast<uint8_t>(rgb >> 8);
    c.b = static_cast<uint8_t>(rgb);
    return c;
  }

  // A field's background and border: the box, then a ring one stage pixel
  // wide just inside it.
  void FieldBox(const TextField& f, const player::text::Rect& r, const DrawItem& item) {
    const bool border = f.format.border;
    if (!f.background && !border) return;
    if (f.background) {
      path_.Clear();
      Quad(item.matrix, r.xmin, r.ymin, r.xmax, r.ymax, &path_);
      render::Paint p = render::Paint::Solid(Opaque(f.backgroundColor));
      p.transform = ToRender(item.color);
      canvas_->Fill(path_, render::FillRule::kNonZero, p);
    }
    if (border) {
      path_.Clear();
      Quad(item.matrix, r.xmin, r.ymin, r.xmax, r.ymax, &path_);
      if (r.xmax - r.xmin > 40 && r.ymax - r.ymin > 40) Quad(item.matrix, r.xmin + 20, r.ymin + 20, r.xmax - 20, r.ymax - 20, &path_);
      render::Paint p = render::Paint::Solid(Opaque(f.borderColor));
      p.transform = ToRender(item.color);
      canvas_->Fill(path_, render::FillRule::kEvenOdd, p);
    }
    points_ -= 10;
  }

  void Bitmap(const DrawItem& item) {
    const Picture& pic = *item.picture;
    if (!pic.image.pixels || pic.image.width <= 0 || pic.image.height <= 0) return;
    swf::Matrix m = item.matrix;
    // Image pixels to twips, then to the target.
    swf::Matrix px;
    px.a = px.d = 20;
    swf::Matrix t = swf::Multiply(m, px);
    // "auto" snapping: drawn at its own size and upright, it lands on whole pixels.
    bool upright = std::fabs(t.b) < 1e-6 && std::fabs(t.c) < 1e-6 && std::fabs(t.a - 1) < 1e-3 && std::fabs(t.d - 1) < 1e-3;
    if ((pic.snapping == 1 && upright) || pic.snapping == 2) {
      double dx = std::round(t.tx) - t.tx, dy = std::round(t.ty) - t.ty;
      t.tx += dx, t.ty += dy;
      m.tx += dx, m.ty += dy;
    }
    path_.Clear();
    Quad(m, 0, 0, pic.image.width * 20.0, pic.image.height * 20.0, &path_);
    render::BitmapPaint b;
    b.image = &pic.image;
    b.matrix = ToRender(t);
    b.clipped = true;
    b.smoothed = pic.smoothing && !upright;
    render::Paint p = render::Paint::Of(b);
    p.transform = ToRender(item.color);
    canvas_->Fill(path_, render::FillRule::kNonZero, p);
    points_ -= 5;
  }

  void Text(const DrawItem& item) {
    if (item.field || dict_->IsEdit(item.character)) {
      const player::text::EditLayout* layout = item.field ? &dict_->Layout(*item.field) : dict_->Edit(item.character);
      if (!layout) return;
      if (item.field) FieldBox(*item.field, layout->clip, item);
      // Nothing outside the field's bounds.
      swf::Matrix m = item.matrix;
      render::Path clip;
      const player::text::Rect& r = layout->clip;
      auto at = [&m](double x, double y, float* ox, float* oy) {
        *ox = static_cast<float>(m.a * x + m.c * y + m.tx);
        *oy = static_cast<float>(m.b * x + m.d * y + m.ty);
      };
      float x, y;
      at(r.xmin, r.ymin, &x, &y);
      clip.MoveTo(x, y);
      at(r.xmax, r.ymin, &x, &y);
      clip.LineTo(x, y);
      at(r.xmax, r.ymax, &x, &y);
      clip.LineTo(x, y);
      at(r.xmin, r.ymax, &x, &y);
      clip.LineTo(x, y);
      clip.Close();
      bool masked = canvas_->BeginMask();
      canvas_->Fill(clip, render::FillRule::kNonZero, render::Paint::Solid(render::Rgba()));
      canvas_->EndMask();
      for (const player::text::PlacedGlyph& g : layout->glyphs) Glyph(g, m, item.color);
      for (const player::text::Rule& u : layout->underlines) {
        path_.Clear();
        Quad(m, u.x0, u.y, u.x1, u.y + u.thickness, &path_);
        render::Paint p = render::Paint::Solid(ToRender(swf::Rgba{u.color.r, u.color.g, u.color.b, u.color.a}));
        p.transform = ToRender(item.color);
        canvas_->Fill(path_, render::FillRule::kNonZero, p);
      }
      canvas_->PopMask();
      (void)masked;
      return;
    }
    const player::text::StaticText* t = dict_->Text(item.character);
    if (!t) return;
    swf::Matrix tm;
    tm.a = t->matrix.a;
    tm.b = t->matrix.b;
    tm.c = t->matrix.c;
    tm.d = t->matrix.d;
    tm.tx = t->matrix.tx;
    tm.ty = t->matrix.ty;
    swf::Matrix m = swf::Multiply(item.matrix, tm);
    for (const player::text::PlacedGlyph& g : t->glyphs) Glyph(g, m, item.color);
  }

  // A video's frame scaled into the stream's rectangle (its pixels, in
  // twips), smoothed when the stream asks for it.
  void Video(const DrawItem& item) {
    const swf::VideoStream* stream = dict_->VideoStream(item.character);
    const render::Image* image = stream ? dict_->Video(item.character, item.ratio) : nullptr;
    if (!image) return;
    const swf::VideoStream& v = *stream;
    double w = (v.width ? v.width : image->width) * 20.0, h = (v.height ? v.height : image->height) * 20.0;
    swf::Matrix toTwips;
    toTwips.a = w / image->width;
    toTwips.d = h / image->height;
    render::BitmapPaint b;
    b.image = image;
    b.matrix = ToRender(swf::Multiply(item.matrix, toTwips));
    b.clipped = true;
    b.smoothed = v.smoothing;
    render::Paint paint = render::Paint::Of(b);
    paint.transform = ToRender(item.color);
    const swf::Matrix& m = item.matrix;
    const double xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    path_.Clear();
    for (int i = 0; i < 4; ++i) {
      float x = static_cast<float>(m.a * xs[i] + m.c * ys[i] + m.tx), y = static_cast<float>(m.b * xs[i] + m.d * ys[i] + m.ty);
      if (i)
        path_.LineTo(x, y);
      else
        path_.MoveTo(x, y);
    }
    path_.Close();
    points_ -= 4;
    canvas_->Fill(path_, render::FillRule::kNonZero, paint);
  }

  render::Canvas* canvas_;
  Dictionary* dict_;
  Dictionary* own_;
  Context* notes_;
  ShapeCache* cache_;
  render::Path path_;
  std::vector<render::Path> group_;  // the paths of a fill group
  const Drawing* drawing_ = nullptr;  // the shape drawn now is a script's
  long points_ = kMaxPointsPerFrame;
  int layers_ = 0;
  int masking_ = 0;  // masks being built, one inside the other
  bool done_ = false;
};

}  // namespace

void DrawList(const std::vector<DrawItem>& items, render::Canvas* canvas, Dictionary* dict, Context* notes,
              ShapeCache* cache) {
  if (cache) ++cache->impl->frame;
  Drawer(canvas, dict, notes, cache).Run(items);
}

}  // namespace display
