#include "shape_paths.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace display {

namespace {

struct Seg {
  swf::Point from, control, to;
  bool curved;
};

uint64_t Key(swf::Point p) { return static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32 | static_cast<uint32_t>(p.y); }
bool Same(swf::Point a, swf::Point b) { return a.x == b.x && a.y == b.y; }

struct Mapper {
  const swf::Matrix& m;
  void Map(swf::Point p, float* x, float* y) const {
    *x = static_cast<float>(m.a * p.x + m.c * p.y + m.tx);
    *y = static_cast<float>(m.b * p.x + m.d * p.y + m.ty);
  }
  void Move(Path* path, swf::Point p) const {
    float x, y;
    Map(p, &x, &y);
    path->MoveTo(x, y);
  }
  void Add(Path* path, const Seg& s) const {
    float x, y;
    Map(s.to, &x, &y);
    if (s.curved) {
      float cx, cy;
      Map(s.control, &cx, &cy);
      path->QuadTo(cx, cy, x, y);
    } else {
      path->LineTo(x, y);
    }
  }
};

// Joins segments into closed contours: each contour goes on from where it
// is with any unused segment that starts there (the winding is the same
// whichever is taken), closing when it comes back to its start.
void Contours(const std::vector<Seg>& segs, const Mapper& map, Path* path) {
  std::unordered_map<uint64_t, std::vector<size_t>> byStart;
  byStart.reserve(segs.size());
  for (size_t i = segs.size(); i-- > 0;) byStart[Key(segs[i].from)].push_back(i);
  std::vector<bool> used(segs.size(), false);
  for (size_t i = 0; i < segs.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    swf::Point start = segs[i].from, at = segs[i].to;
    map.Move(path, start);
    map.Add(path, segs[i]);
    while (!Same(at, start)) {
      auto it = byStart.find(Key(at));
      if (it == byStart.end()) break;
      std::vector<size_t>& next = it->second;
      while (!next.empty() && used[next.back()]) next.pop_back();
      if (next.empty()) break;
      size_t j = next.back();
      next.pop_back();
      used[j] = true;
      map.Add(path, segs[j]);
      at = segs[j].to;
    }
    path->Close();
  }
}

}  // namespace

float StrokeWidth(const swf::LineStyle& l, const swf::Matrix& m, double stageScale) {
  double sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
  double scale;
  if (l.noHScale && l.noVScale) scale = stageScale;
  else if (l.noHScale) scale = sy;
  else if (l.noVScale) scale = sx;
  else scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  double w = l.width * scale;
  return w < 1e6 ? static_cast<float>(w) : 1e6f;
}

std::vector<StyleSetPaths> ShapePaths(const swf::Shape& shape, const swf::Matrix& m, double stageScale,
                                      long* points) {
  std::vector<StyleSetPaths> out;
  long need = static_cast<long>(shape.edges.size()) * 2;
  if (*points < need) {
    *points = 0;
    return out;
  }
  *points -= need;
  Mapper map{m};
  std::vector<swf::Shape::StyleSet> ranges = shape.sets;
  if (ranges.empty()) ranges.push_back(swf::Shape::StyleSet());
  uint32_t fills = static_cast<uint32_t>(shape.fills.size()), lines = static_cast<uint32_t>(shape.lines.size());
  // Edges by style, 0-based; each edge appears for its fill0, fill1 and line.
  std::vector<std::vector<Seg>> byFill(fills);
  std::vector<std::vector<size_t>> byLine(lines);
  std::vector<bool> meets(fills);  // the fill has an edge in common with another
  for (size_t i = 0; i < shape.edges.size(); ++i) {
    const swf::Edge& e = shape.edges[i];
    if (e.fill0 == e.fill1) {
      // The same fill on both sides: inside the area, no boundary.
    } else {
      if (e.fill0 && e.fill1 && e.fill0 <= fills && e.fill1 <= fills) meets[e.fill0 - 1] = meets[e.fill1 - 1] = true;
      if (e.fill1 && e.fill1 <= fills) byFill[e.fill1 - 1].push_back(Seg{e.from, e.control, e.to, e.curved});
      if (e.fill0 && e.fill0 <= fills) byFill[e.fill0 - 1].push_back(Seg{e.to, e.control, e.from, e.curved});
    }
    if (e.line && e.line <= lines) byLine[e.line - 1].push_back(i);
  }
  for (size_t k = 0; k < ranges.size(); ++k) {
    uint32_t f0 = std::min(ranges[k].firstFill, fills), l0 = std::min(ranges[k].firstLine, lines);
    uint32_t f1 = k + 1 < ranges.size() ? std::min(ranges[k + 1].firstFill, fills) : fills;
    uint32_t l1 = k + 1 < ranges.size() ? std::min(ranges[k + 1].firstLine, lines) : lines;
    StyleSetPaths set;
    for (uint32_t f = f0; f < f1; ++f) {
      if (byFill[f].empty()) continue;
      set.meet = set.meet || meets[f];
      FillPath fp;
      fp.style = &shape.fills[f];
      fp.nonZero = shape.nonZero;
      Contours(byFill[f], map, &fp.path);
      set.fills.push_back(std::move(fp));
    }
    for (uint32_t l = l0; l < l1; ++l) {
      if (byLine[l].empty()) continue;
      StrokePath sp;
      sp.style = &shape.lines[l];
      sp.width = StrokeWidth(shape.lines[l], m, stageScale);
      // Edges in order, one subpath while each starts where the last ended.
      swf::Point start, at;
      bool open = false;
      for (size_t i : byLine[l]) {
        const swf::Edge& e = shape.edges[i];
        if (!open || !Same(e.from, at)) {
          if (open && Same(at, start) && !sp.style->noClose) sp.path.Close();
          map.Move(&sp.path, e.from);
          start = e.from;
          open = true;
        }
        map.Add(&sp.path, Seg{e.from, e.control, e.to, e.curved});
        at = e.to;
      }
      if (open && Same(at, start) && !sp.style->noClose) sp.path.Close();
      set.strokes.push_back(std::move(sp));
    }
    if (!set.fills.empty() || !set.strokes.empty()) out.push_back(std::move(set));
  }
  return out;
}

}  // namespace display

namespace display {

namespace {

// One axis of a slice map: content lo..hi, grid g0..g1, scale s > 0.
void SliceAxis(double lo, double hi, double g0, double g1, double s, SliceMap* m, int axis) {
  g0 = std::max(g0, lo);
  g1 = std::min(g1, hi);
  double* k = m->scale[axis];
  double* o = m->offset[axis];
  m->cut[axis][0] = g0;
  m->cut[axis][1] = g1;
  if (!(g1 > g0)) {  // no centre on this axis: scaled as a whole
    for (int i = 0; i < 3; ++i) k[i] = s, o[i] = 0;
    return;
  }
  const double ends = (g0 - lo) + (hi - g1), size = (hi - lo) * s;
  // The ends keep their size; scaled below them, they shrink alike.
  const double e = ends > size && ends > 0 ? size / ends : 1;
  k[0] = e, o[0] = lo * s - lo * e;
  k[2] = e, o[2] = hi * s - hi * e;
  const double from = g0 * k[0] + o[0], to = g1 * k[2] + o[2];
  k[1] = std::max(0.0, (to - from) / (g1 - g0));
  o[1] = from - g0 * k[1];
}

int Piece(const SliceMap& m, int axis, double v) { return v < m.cut[axis][0] ? 0 : (v < m.cut[axis][1] ? 1 : 2); }

// A point of the sprite's twips through the map (pieces given per axis).
void MapPoint(const SliceMap& m, double x, double y, int px, int py, float* ox, float* oy) {
  double sx = x * m.scale[0][px] + m.offset[0][px], sy = y * m.scale[1][py] + m.offset[1][py];
  *ox = static_cast<float>(m.outer.a * sx + m.outer.c * sy + m.outer.tx);
  *oy = static_cast<float>(m.outer.b * sx + m.outer.d * sy + m.outer.ty);
}
void MapPoint(const SliceMap& m, double x, double y, float* ox, float* oy) {
  MapPoint(m, x, y, Piece(m, 0, x), Piece(m, 1, y), ox, oy);
}

// Parameters in (0, 1) where a + b t + c t^2 crosses each grid line, added to ts.
void Crossings(const SliceMap& m, int axis, double p0, double c, double p1, bool curved, std::vector<double>* ts) {
  for (double g : m.cut[axis]) {
    if (curved) {
      double qa = p0 - 2 * c + p1, qb = 2 * (c - p0), qc = p0 - g;
      if (std::fabs(qa) < 1e-9) {
        if (std::fabs(qb) > 1e-12) ts->push_back(-qc / qb);
      } else {
        double disc = qb * qb - 4 * qa * qc;
        if (disc >= 0) {
          double r = std::sqrt(disc);
          ts->push_back((-qb - r) / (2 * qa));
          ts->push_back((-qb + r) / (2 * qa));
        }
      }
    } else if ((p0 < g) != (p1 < g) && p1 != p0) {
      ts->push_back((g - p0) / (p1 - p0));
    }
  }
}

// A path of sprite twips cut at the grid lines and mapped piece by piece.
void SlicePath(const Path& in, const SliceMap& m, Path* out) {
  out->verbs.clear();
  out->xy.clear();
  double sx = 0, sy = 0, x = 0, y = 0;  // subpath start, current point
  std::vector<double> ts;
  auto segment = [&](double cx, double cy, double ex, double ey, bool curved) {
    ts.clear();
    Crossings(m, 0, x, cx, ex, curved, &ts);
    Crossings(m, 1, y, cy, ey, curved, &ts);
    ts.push_back(1);
    for (size_t i = 1; i < ts.size(); ++i)  // a handful: sorted in place
      for (size_t j = i; j > 0 && ts[j] < ts[j - 1]; --j) std::swap(ts[j], ts[j - 1]);
    double t0 = 0, ax = x, ay = y;
    for (double t1 : ts) {
      if (!(t1 > t0 + 1e-9) || t1 > 1) continue;
      double bx, by;
      if (t1 >= 1) {
        bx = ex, by = ey;
      } else if (curved) {
        double u = 1 - t1;
        bx = u * u * x + 2 * u * t1 * cx + t1 * t1 * ex;
        by = u * u * y + 2 * u * t1 * cy + t1 * t1 * ey;
      } else {
        bx = x + (ex - x) * t1, by = y + (ey - y) * t1;
      }
      float fx, fy;
      MapPoint(m, bx, by, &fx, &fy);
      if (curved) {
        // The control point of the piece t0..t1, mapped by the piece its middle is in.
        double dt = t1 - t0;
        double qx = ax + dt * ((1 - t0) * (cx - x) + t0 * (ex - cx));
        double qy = ay + dt * ((1 - t0) * (cy - y) + t0 * (ey - cy));
        double tm = (t0 + t1) / 2, um = 1 - tm;
        double mx = um * um * x + 2 * um * tm * cx + tm * tm * ex, my = um * um * y + 2 * um * tm * cy + tm * tm * ey;
        float fqx, fqy;
        MapPoint(m, qx, qy, Piece(m, 0, mx), Piece(m, 1, my), &fqx, &fqy);
        out->QuadTo(fqx, fqy, fx, fy);
      } else {
        out->LineTo(fx, fy);
      }
      t0 = t1, ax = bx, ay = by;
    }
    x = ex, y = ey;
  };
  size_t k = 0;
  for (Path::Verb v : in.verbs) {
    switch (v) {
      case Path::kMove: {
        sx = x = in.xy[k], sy = y = in.xy[k + 1];
        float fx, fy;
        MapPoint(m, x, y, &fx, &fy);
        out->MoveTo(fx, fy);
        k += 2;
        break;
      }
      case Path::kLine: segment(0, 0, in.xy[k], in.xy[k + 1], false); k += 2; break;
      case Path::kQuad: segment(in.xy[k], in.xy[k + 1], in.xy[k + 2], in.xy[k + 3], true); k += 4; break;
      case Path::kClose:
        if (x != sx || y != sy) segment(0, 0, sx, sy, false);
        out->Close();
        break;
    }
  }
}

}  // namespace

bool MakeSlice(const swf::Rect& grid, const double box[4], const swf::Matrix& sprite, const swf::Matrix& parent,
               SliceMap* out) {
  if (sprite.b != 0 || sprite.c != 0 || sprite.a == 0 || sprite.d == 0) return false;
  if (std::fabs(sprite.a) == 1 && std::fabs(sprite.d) == 1) return false;  // unscaled: nothing to slice
  if (grid.xmax - grid.xmin < 1 || grid.ymax - grid.ymin < 1 || !(box[2] > box[0]) || !(box[3] > box[1])) return false;
  SliceAxis(box[0], box[2], grid.xmin, grid.xmax, std::fabs(sprite.a), out, 0);
  SliceAxis(box[1], box[3], grid.ymin, grid.ymax, std::fabs(sprite.d), out, 1);
  // The sprite's translation and its flips stay in the outer matrix.
  swf::Matrix place;
  place.a = sprite.a < 0 ? -1 : 1;
  place.d = sprite.d < 0 ? -1 : 1;
  place.tx = sprite.tx;
  place.ty = sprite.ty;
  out->outer = swf::Multiply(parent, place);
  return true;
}

std::vector<StyleSetPaths> SlicedShapePaths(const swf::Shape& shape, const SliceMap& s, double stageScale,
                                            long* points) {
  std::vector<StyleSetPaths> sets = ShapePaths(shape, s.inner, stageScale, points);
  const swf::Matrix unsliced = swf::Multiply(s.outer, s.inner);
  Path cut;
  for (StyleSetPaths& set : sets) {
    for (FillPath& f : set.fills) {
      SlicePath(f.path, s, &cut);
      std::swap(f.path, cut);
    }
    for (StrokePath& st : set.strokes) {
      st.width = StrokeWidth(*st.style, unsliced, stageScale);
      SlicePath(st.path, s, &cut);
      std::swap(st.path, cut);
    }
  }
  return sets;
}

}  // namespace display
