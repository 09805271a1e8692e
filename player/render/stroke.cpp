// Strokes as fill areas: every segment a rectangle, every join and cap a
// small polygon, all wound the same way, so that a non-zero fill covers
// their union once.
#include <cmath>
#include <cstddef>
#include <vector>

#include "pixel.h"
#include "raster.h"

namespace render {

constexpr double kPi = 3.14159265358979323846;

namespace detail {
int QuadSegments(Point p0, Point c, Point p1, float tolerance);
}

namespace {

// A bound on one stroke's outline (8 bytes a point), against hostile paths.
constexpr size_t kMaxStrokePoints = size_t(4) << 20;

using Vertex = StrokeBuffers::Vertex;

// Adds the closed polygon pts, reversed if needed so that every piece has
// a positive signed area.
void AddPolygon(Path* out, const Point* pts, int n) {
  if (out->points().size() > kMaxStrokePoints) return;
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % n];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (area == 0) return;
  if (area > 0) {
    out->MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i) out->LineTo(pts[i].x, pts[i].y);
  } else {
    out->MoveTo(pts[n - 1].x, pts[n - 1].y);
    for (int i = n - 2; i >= 0; --i) out->LineTo(pts[i].x, pts[i].y);
  }
  out->Close();
}

// The arc of radius r about c from the unit direction (ux, uy) through
// sweep radians, closed through c (a wedge; with a sweep of pi, a half
// disc), in steps of at most step radians. The arc's inner points sit out
// so that its chords stay outside it.
void AddArc(Path* out, Point c, float r, double ux, double uy, double sweep, double step) {
  // Steps: the ceiling of the ratio, 1 to 64 (rounded and corrected, as
  // std::ceil switches the rounding mode on x87).
  const double q = std::fabs(sweep) / step;
  int n = q >= 64 ? 64 : 1;
  if (q > 1 && q < 64) {
    n = detail::RoundToInt(q);
    if (double(n) < q) ++n;
  }
  const double cs = std::cos(sweep / n), sn = std::sin(sweep / n);
  const float rr = r / float(std::sqrt((1 + cs) * 0.5));  // over the cosine of half a step
  Point pts[67];
  int k = 0;
  pts[k++] = c;
  for (int i = 0; i <= n; ++i) {
    float rad = (i == 0 || i == n) ? r : rr;
    pts[k++] = {float(c.x + rad * ux), float(c.y + rad * uy)};
    double nx = ux * cs - uy * sn;
    uy = ux * sn + uy * cs;
    ux = nx;
  }
  AddPolygon(out, pts, k);
}

// The largest step along an arc of radius r whose chords stay within tolerance.
double ArcStep(float r, float tolerance) {
  const double step = r <= tolerance ? 1.0 : 2 * std::acos(1 - tolerance / r);
  return std::max(step, 0.05);
}

Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point Mul(Point a, float k) { return {a.x * k, a.y * k}; }

// Unit direction from a to b.
Point Dir(Point a, Point b) {
  Point d = Sub(b, a);
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  return len > 0 ? Mul(d, 1 / len) : Point{1, 0};
}

void AddCap(Path* out, Point p, Point dirOut, float hw, Cap cap, double step) {
  if (cap == Cap::kRound) {  // the half disc beyond the end, from the left side round
    AddArc(out, p, hw, -dirOut.y, dirOut.x, -kPi, step);
  } else if (cap == Cap::kSquare) {
    Point n{-dirOut.y * hw, dirOut.x * hw};
    Point e = Mul(dirOut, hw);
    Point q[4] = {Add(p, n), Add(Add(p, n), e), Sub(Add(p, e), n), Sub(p, n)};
    AddPolygon(out, q, 4);
  }
}

void AddJoin(Path* out, Point p, Point d0, Point d1, float hw, Join join, float miterLimit,
             double step) {
  float cross = d0.x * d1.y - d0.y * d1.x;
  float dot = d0.x * d1.x + d0.y * d1.y;
  if (std::fabs(cross) < 1e-6f && dot > 0) return;  // straight on
  // The outer side is away from the turn.
  float s = cross > 0 ? -hw : hw;
  Point o0{-d0.y * s, d0.x * s}, o1{-d1.y * s, d1.x * s};
  if (join == Join::kRound) {  // the wedge of the disc between the two sides' ends
    // The short way from o0 to o1, then the long way if that bulges towards
    // the corner instead of away from it (this also settles a turn right back).
    const double ux = o0.x / hw, uy = o0.y / hw, vx = o1.x / hw, vy = o1.y / hw;
    double sweep = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    // The short arc's middle: along u + v, or a quarter turn from u when
    // the two are opposite.
    double mx = ux + vx, my = uy + vy;
    if (mx * mx + my * my < 1e-12) mx = sweep > 0 ? -uy : uy, my = sweep > 0 ? ux : -ux;
    if (mx * (d0.x - d1.x) + my * (d0.y - d1.y) < 0) sweep = sweep > 0 ? sweep - 2 * kPi : sweep + 2 * kPi;
    AddArc(out, p, hw, ux, uy, sweep, step);
    return;
  }
  if (join == Join::kMiter) {
    float c = std::sqrt((1 + dot) * 0.5f);  // cosine of half the turn
    if (c > 1e-4f && 1 / c <= miterLimit) {
      Point bis = Add(o0, o1);
      float bl = std::sqrt(bis.x * bis.x + bis.y * bis.y);
      if (bl > 0) {
        Point tip = Add(p, Mul(bis, hw / (c * bl)));
        Point q[4] = {p, Add(p, o0), tip, Add(p, o1)};
        AddPolygon(out, q, 4);
        return;
      }
    }
  }
  Point q[3] = {p, Add(p, o0), Add(p, o1)};
  AddPolygon(out, q, 3);
}

// A stroke's subpath: runs of segments whose vertices turn gently become one
// band each (both sides offset, the inner one not folding over itself);
// between runs, and at every sharp vertex, a join piece; caps at open ends.
void StrokeSubpath(const std::vector<Vertex>& v, bool closed, const Stroke& st, float hw,
                   double step, Path* out, StrokeBuffers* buffers) {
  std::vector<Point>* band = &buffers->band;
  const int n = int(v.size());
  if (n == 0) return;
  if (n == 1) {  // a dot: its caps both ways
    if (st.startCap != Cap::kNone) {
      AddCap(out, v[0].p, {1, 0}, hw, st.startCap, step);
      AddCap(out, v[0].p, {-1, 0}, hw, st.startCap, step);
    }
    return;
  }
  const int m = closed ? n : n - 1;  // segments; segment i runs from v[i] to v[i + 1]
  std::vector<Point>& d = buffers->dirs;
  std::vector<float>& len = buffers->lengths;
  d.resize(static_cast<size_t>(m));
  len.resize(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    Point a = v[size_t(i)].p, b = v[size_t((i + 1) % n)].p;
    d[size_t(i)] = Dir(a, b);
    Point e = Sub(b, a);
    len[size_t(i)] = std::sqrt(e.x * e.x + e.y * e.y);
  }
  auto normal = [&](int seg) { return Point{-d[size_t(seg)].y * hw, d[size_t(seg)].x * hw}; };
  // Whether vertex j (between segments j - 1 and j) lies inside a band.
  auto smooth = [&](int j) {
    if (j == 0) return false;
    const Point d0 = d[size_t(j - 1)], d1 = d[size_t(j % m)];
    float dot = d0.x * d1.x + d0.y * d1.y;
    if (dot < (v[size_t(j)].corner ? 0.9995f : 0.7f)) return false;
    float tanHalf = std::sqrt(std::max(0.f, (1 - dot) / (1 + dot)));
    return hw * tanHalf <= 0.5f * std::min(len[size_t(j - 1)], len[size_t(j % m)]);
  };
  auto emitBand = [&](int first, int last) {  // segments first..last
    band->clear();
    band->push_back(Add(v[size_t(first)].p, normal(first)));
    for (int k = first + 1; k <= last; ++k) {
      Point n0 = normal(k - 1), n1 = normal(k);
      const Point d0 = d[size_t(k - 1)], d1 = d[size_t(k)];
      float dot = d0.x * d1.x + d0.y * d1.y;
      band->push_back(Add(v[size_t(k)].p, Mul(Add(n0, n1), 1 / (1 + dot))));
    }
    const Point end = v[size_t((last + 1) % n)].p;
    band->push_back(Add(end, normal(last)));
    band->push_back(Sub(end, normal(last)));
    for (int k = last; k > first; --k) {
      Point n0 = normal(k - 1), n1 = normal(k);
      const Point d0 = d[size_t(k - 1)], d1 = d[size_t(k)];
      float dot = d0.x * d1.x + d0.y * d1.y;
      band->push_back(Sub(v[size_t(k)].p, Mul(Add(n0, n1), 1 / (1 + dot))));
    }
    band->push_back(Sub(v[size_t(first)].p, normal(first)));
    AddPolygon(out, band->data(), int(band->size()));
  };
  auto join = [&](int j) {
    const int prev = (j - 1 + m) % m;
    Join kind = v[size_t(j)].corner ? st.join : Join::kBevel;
    AddJoin(out, v[size_t(j)].p, d[size_t(prev)], d[size_t(j % m)], hw, kind, st.miterLimit, step);
  };
  int runStart = 0;
  for (int j = 1; j < m; ++j) {
    if (smooth(j)) continue;
    emitBand(runStart, j - 1);
    join(j);
    runStart = j;
  }
  emitBand(runStart, m - 1);
  if (closed) {
    join(0);
  } else {
    AddCap(out, v[0].p, Dir(v[1].p, v[0].p), hw, st.startCap, step);
    AddCap(out, v[size_t(n - 1)].p, Dir(v[size_t(n - 2)].p, v[size_t(n - 1)].p), hw, st.endCap, step);
  }
}

}  // namespace

void StrokeToPath(const Path& path, const Stroke& stroke, Path* out, float tolerance) {
  StrokeBuffers buffers;
  StrokeToPath(path, stroke, out, &buffers, tolerance);
}

void StrokeToPath(const Path& path, const Stroke& stroke, Path* out, StrokeBuffers* buffers, float tolerance) {
  float w = stroke.width;
  if (!(w >= 1)) w = 1;  // hairline, also NaN
  const float hw = w / 2;
  const double step = ArcStep(hw, tolerance);
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  std::vector<Vertex>& v = buffers->vertices;
  v.clear();
  size_t pi = 0;
  auto push = [&](Point p, bool corner) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!v.empty() && std::fabs(v.back().p.x - p.x) < 1e-4f && std::fabs(v.back().p.y - p.y) < 1e-4f) {
      v.back().corner = v.back().corner || corner;
      return;
    }
    v.push_back({p, corner});
  };
  auto finish = [&](bool closed) {
    if (closed && v.size() > 1) {
      const Point& a = v.front().p;
      const Point& b = v.back().p;
      if (std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f) v.pop_back();
    }
    StrokeSubpath(v, closed && v.size() > 2, stroke, hw, step, out, buffers);
    v.clear();
  };
  Point last{};
  bool edges = false;  // the current subpath has an edge (a lone move draws nothing)
  auto flush = [&](bool closed) {
    if (edges) finish(closed);
    v.clear();
    edges = false;
  };
  for (Path::Verb verb : verbs) {
    switch (verb) {
      case Path::kMove:
        flush(false);
        last = pts[pi++];
        push(last, true);
        break;
      case Path::kLine:
        if (v.empty()) push(last, true);
        last = pts[pi++];
        push(last, true);
        edges = true;
        break;
      case Path::kQuad: {
        if (v.empty()) push(last, true);
        Point c = pts[pi], p = pts[pi + 1];
        pi += 2;
        int n = detail::QuadSegments(last, c, p, tolerance);
        for (int i = 1; i <= n; ++i) {
          float t = float(i) / n, u = 1 - t;
          Point q = i == n ? p
                           : Point{u * u * last.x + 2 * u * t * c.x + t * t * p.x,
                                   u * u * last.y + 2 * u * t * c.y + t * t * p.y};
          push(q, i == n);
        }
        last = p;
        edges = true;
        break;
      }
      case Path::kClose:
        if (!v.empty()) last = v.front().p;  // a following edge starts where the subpath did
        flush(true);
        break;
    }
  }
  flush(false);
}

}  // namespace render
