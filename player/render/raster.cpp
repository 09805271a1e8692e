// Paths and the cell rasterizer.
#include <algorithm>
#include <cmath>

#include "pixel.h"
#include "rasterizer.h"

namespace render {

constexpr double kPi = 3.14159265358979323846;

void Path::MoveTo(float x, float y) {
  verbs_.push_back(kMove);
  points_.push_back({x, y});
}
void Path::LineTo(float x, float y) {
  if (verbs_.empty()) MoveTo(x, y);
  verbs_.push_back(kLine);
  points_.push_back({x, y});
}
void Path::QuadTo(float cx, float cy, float x, float y) {
  if (verbs_.empty()) MoveTo(cx, cy);
  verbs_.push_back(kQuad);
  points_.push_back({cx, cy});
  points_.push_back({x, y});
}
void Path::Close() {
  if (!verbs_.empty() && verbs_.back() != kClose) verbs_.push_back(kClose);
}
void Path::Clear() {
  verbs_.clear();
  points_.clear();
}
void Path::AddRect(float x0, float y0, float x1, float y1) {
  MoveTo(x0, y0);
  LineTo(x1, y0);
  LineTo(x1, y1);
  LineTo(x0, y1);
  Close();
}
void Path::AddEllipse(float cx, float cy, float rx, float ry) {
  // Eight quadratic arcs; the control points sit at 1/cos(22.5 degrees).
  const float k = 1.0823922f;
  MoveTo(cx + rx, cy);
  for (int i = 1; i <= 8; ++i) {
    float a0 = float((i - 0.5) * kPi / 4), a1 = float(i * kPi / 4);
    QuadTo(cx + rx * k * std::cos(a0), cy + ry * k * std::sin(a0), cx + rx * std::cos(a1),
           cy + ry * std::sin(a1));
  }
  Close();
}

namespace detail {

int QuadSegments(Point p0, Point c, Point p1, float tolerance) {
  float dx = p0.x - 2 * c.x + p1.x, dy = p0.y - 2 * c.y + p1.y;
  float dd = std::sqrt(dx * dx + dy * dy);
  if (!(tolerance > 0.001f)) tolerance = 0.001f;
  const float x = std::sqrt(dd / (8 * tolerance));
  if (!(x > 1)) return 1;  // also NaN
  if (x >= 256) return 256;
  // The ceiling without std::ceil, which on x87 switches the rounding mode.
  const int n = RoundToInt(x);
  return float(n) < x ? n + 1 : n;
}

void Rasterizer::Reset(int left, int top, int right, int bottom, Quality quality) {
  left_ = left;
  top_ = top;
  right_ = std::max(left, right);
  bottom_ = std::max(top, bottom);
  quality_ = quality;
  cells_.clear();
  count_ = 0;
  overflow_ = false;
  minRow_ = bottom_;
  maxRow_ = top_ - 1;
  ClearDense();
  dense_ = false;
}

size_t Rasterizer::ScratchBytes() const {
  return acc_.capacity() * sizeof(int32_t) + (touchMin_.capacity() + touchMax_.capacity()) * sizeof(int) +
         (cells_.capacity() + sorted_.capacity()) * sizeof(Cell);
}

// Leaves the accumulator all zero, as every path expects to find it.
void Rasterizer::ClearDense() {
  if (!dense_) return;
  const int stride = boxW_ + 2;
  for (int ry = denseMinRow_; ry <= denseMaxRow_; ++ry) {
    int lo = touchMin_[size_t(ry)], hi = touchMax_[size_t(ry)];
    if (hi < 0) continue;
    std::fill(acc_.begin() + ptrdiff_t(ry) * stride + lo, acc_.begin() + ptrdiff_t(ry) * stride + hi + 2, 0);
    touchMin_[size_t(ry)] = boxW_ + 2;
    touchMax_[size_t(ry)] = -1;
  }
  denseMinRow_ = 0;
  denseMaxRow_ = -1;
}

// v is clipped to the area already, so it fits.
static inline int ToFixed(double v, Quality q) {
  if (q == Quality::kMedium) return RoundToInt(v * 2) * (kSub / 2);  // a 2 x 2 grid
  return RoundToInt(v * kSub);
}

void Rasterizer::AddPath(const Path& path, float tolerance) {
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  // The box of the points (curves stay inside their control points).
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool finite = true;
  for (const Point& p : pts) {
    finite = finite && std::fabs(p.x) < 1e30f && std::fabs(p.y) < 1e30f;  // false for NaN too
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // A path wholly inside the area (the usual case) needs no clipping: its
  // edges go straight to the fixed-point walk, as AddLine would send them.
  const bool inside = finite && x0 >= float(left_) && x1 <= float(right_) && y0 >= float(top_) && y1 <= float(bottom_);
  // Each edge starts where the last ended: its end's fixed point is kept
  // for the next edge's start (the same float gives the same point).
  float lastX = 0, lastY = 0;
  int lastFx = ToFixed(0, quality_), lastFy = lastFx;
  bool boxed = false;  // the dense box is made for this path: every cell falls inside it
  auto line = [&](float ax, float ay, float bx, float by) {
    if (!inside) return AddLine(ax, ay, bx, by);
    if (overflow_) return;
    const int fax = ax == lastX ? lastFx : ToFixed(ax, quality_), fay = ay == lastY ? lastFy : ToFixed(ay, quality_);
    lastX = bx, lastY = by;
    lastFx = ToFixed(bx, quality_), lastFy = ToFixed(by, quality_);
    if (boxed)
      AddDenseLine(fax, fay, lastFx, lastFy);
    else
      AddFixedLine(fax, fay, lastFx, lastFy);
  };
  if (count_ == 0 && !dense_ && denseLimit_ > 0 && !pts.empty()) {
    if (!finite) x1 = x0 - 1;  // such paths take the cells
    double bl = std::max<double>(left_, std::floor(x0)), bt = std::max<double>(top_, std::floor(y0));
    double br = std::min<double>(right_, std::floor(x1) + 1), bb = std::min<double>(bottom_, std::floor(y1) + 1);
    if (br > bl && bb > bt && (br - bl + 2) * (bb - bt) <= double(denseLimit_)) {
      dense_ = true;
      boxX_ = int(bl), boxY_ = int(bt), boxW_ = int(br - bl), boxH_ = int(bb - bt);
      const size_t need = size_t(boxW_ + 2) * size_t(boxH_) + 8;  // the sweep reads up to 8 past a row's end
      if (acc_.size() < need) acc_.resize(need, 0);
      if (touchMin_.size() < size_t(boxH_)) {
        touchMin_.resize(size_t(boxH_));
        touchMax_.resize(size_t(boxH_));
      }
      std::fill_n(touchMin_.begin(), boxH_, boxW_ + 2);
      std::fill_n(touchMax_.begin(), boxH_, -1);
      denseMinRow_ = boxH_;
      denseMaxRow_ = -1;
      boxed = inside;
    }
  }
  size_t pi = 0;
  Point start{}, last{};
  bool open = false;
  for (Path::Verb v : verbs) {
    switch (v) {
      case Path::kMove:
        if (open) line(last.x, last.y, start.x, start.y);
        start = last = pts[pi++];
        open = true;
        break;
      case Path::kLine: {
        Point p = pts[pi++];
        line(last.x, last.y, p.x, p.y);
        last = p;
        break;
      }
      case Path::kQuad: {
        Point c = pts[pi], p = pts[pi + 1];
        pi += 2;
        int n = QuadSegments(last, c, p, tolerance);
        Point prev = last;
        for (int i = 1; i <= n; ++i) {
          float t = float(i) / n, u = 1 - t;
          Point q = i == n ? p
                           : Point{u * u * last.x + 2 * u * t * c.x + t * t * p.x,
                                   u * u * last.y + 2 * u * t * c.y + t * t * p.y};
          line(prev.x, prev.y, q.x, q.y);
          prev = q;
        }
        last = p;
        break;
      }
      case Path::kClose:
        if (open) line(last.x, last.y, start.x, start.y);
        last = start;
        open = false;
        break;
    }
  }
  if (open) line(last.x, last.y, start.x, start.y);
}


void Rasterizer::AddLine(double x0, double y0, double x1, double y1) {
  if (overflow_) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (y0 == y1) return;
  // Keep only the part inside the rows; left of the area an edge still
  // counts (it covers everything to its right), so it is moved onto the
  // left side as a vertical piece; right of the area it is moved onto the
  // right side, where it covers nothing kept.
  const double top = top_, bottom = bottom_, left = left_, right = right_;
  if ((y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom)) return;
  if (y0 >= top && y1 >= top && y0 <= bottom && y1 <= bottom && x0 >= left && x1 >= left && x0 <= right &&
      x1 <= right) {
    AddFixedLine(ToFixed(x0, quality_), ToFixed(y0, quality_), ToFixed(x1, quality_), ToFixed(y1, quality_));
    return;
  }
  double t0 = 0, t1 = 1;
  double dy = y1 - y0, dx = x1 - x0;
  if (y0 < top || y1 < top) {
    double t = (top - y0) / dy;
    if (dy > 0) t0 = std::max(t0, t); else t1 = std::min(t1, t);
  }
  if (y0 > bottom || y1 > bottom) {
    double t = (bottom - y0) / dy;
    if (dy > 0) t1 = std::min(t1, t); else t0 = std::max(t0, t);
  }
  if (t0 >= t1) return;
  double ts[4] = {t0, 0, 0, t1};
  int n = 1;
  if (dx != 0) {
    double a = (left - x0) / dx, b = (right - x0) / dx;
    if (a > b) std::swap(a, b);
    if (a > t0 && a < t1) ts[n++] = a;
    if (b > t0 && b < t1) ts[n++] = b;
  }
  ts[n++] = t1;
  int fx = 0, fy = 0;
  for (int i = 0; i < n; ++i) {
    double t = ts[i];
    double x = i == 0 && t == 0 ? x0 : (i == n - 1 && t == 1 ? x1 : x0 + dx * t);
    double y = i == 0 && t == 0 ? y0 : (i == n - 1 && t == 1 ? y1 : y0 + dy * t);
    if (y < top) y = top;
    if (y > bottom) y = bottom;
    if (i > 0 && i < n - 1) {
      // A cut point: put it on the side exactly.
      if (std::fabs(x - left) < 1e-6 * (1 + std::fabs(left))) x = left;
      if (std::fabs(x - right) < 1e-6 * (1 + std::fabs(right))) x = right;
    }
    if (x < left) x = left;
    if (x > right) x = right;
    int nx = ToFixed(x, quality_), ny = ToFixed(y, quality_);
    if (i > 0) AddFixedLine(fx, fy, nx, ny);
    fx = nx;
    fy = ny;
  }
}

void Rasterizer::AddCell(int x, int y, int cover, int area) {
  if (dense_) {
    const int rx = x - boxX_, ry = y - boxY_;
    if (rx < 0 || ry < 0 || rx > boxW_ || ry >= boxH_) return;  // outside the box: nothing drawn
    if (++count_ > cellLimit_) {
      overflow_ = true;
      return;
    }
    int32_t* a = acc_.data() + size_t(ry) * size_t(boxW_ + 2) + rx;
    // Wrapping sums: a hostile pile of edges garbles, never overflows.
    a[0] = int32_t(uint32_t(a[0]) + uint32_t(cover) * (2 * kSub) - uint32_t(area));
    a[1] = int32_t(uint32_t(a[1]) + uint32_t(area));
    int& lo = touchMin_[size_t(ry)];
    int& hi = touchMax_[size_t(ry)];
    if (rx < lo) lo = rx;
    if (rx > hi) hi = rx;
    if (ry < denseMinRow_) denseMinRow_ = ry;
    if (ry > denseMaxRow_) denseMaxRow_ = ry;
    return;
  }
  if (!cells_.empty()) {
    Cell& c = cells_.back();
    if (c.x == x && c.y == y) {  // wrapping sums: a hostile pile of edges garbles, never overflows
      c.cover = int(unsigned(c.cover) + unsigned(cover));
      c.area = int(unsigned(c.area) + unsigned(area));
      return;
    }
  }
  if (cells_.size() >= cellLimit_) {
    overflow_ = true;
    return;
  }
  ++count_;
  cells_.push_back({x, y, cover, area});
  if (y < minRow_) minRow_ = y;
  if (y > maxRow_) maxRow_ = y;
}

// The smaller and the larger of two values whose difference fits in an
// int (fixed-point coordinates and cells of the area), without a branch: the
// order of an edge's ends is as likely one way as the other.
static inline int MinOf(int a, int b) {
  const int d = a - b;
  return b + (d & (d >> 31));
}
static inline int MaxOf(int a, int b) {
  const int d = a - b;
  return a - (d & (d >> 31));
}

// Floor division for a positive divisor.
// y at each cell boundary the piece (xa, ya) to (xb, yb) of one row
// crosses; add(col, cover, area) for each cell from xa's to xb's. A piece
// ending exactly on a cell's left side belongs to the cell before; moving
// left, a point on the boundary is at the right side of the next.
template <class Add>
static inline void WalkPiece(int xa, int ya, int xb, int yb, Add&& add) {
  const int ca = xa >> 8, cb = xb >> 8;
  if (ca == cb) {
    const int base = ca * kSub;
    add(ca, yb - ya, (yb - ya) * ((xa - base) + (xb - base)));
    return;
  }
  const double slope = double(yb - ya) / double(xb - xa);
  const int step = xb > xa ? 1 : -1;
  int col = ca, px = xa, py = ya;
  while (true) {
    const int boundary = step > 0 ? (col + 1) * kSub : col * kSub;
    const bool last = step > 0 ? xb <= boundary : xb >= boundary;
    const int nx = last ? xb : boundary;
    const int ny = last ? yb : ya + RoundToInt(double(nx - xa) * slope);
    const int base = col * kSub;
    add(col, ny - py, (ny - py) * ((px - base) + (nx - base)));
    if (last) return;
    px = nx;
    py = ny;
    col += step;
  }
}

// One edge piece within a row: (xa, ya) to (xb, yb), y in row's range, the
// height signed by the edge's direction already in ya, yb order.
void Rasterizer::AddRowPiece(int row, int xa, int ya, int xb, int yb) {
  if (dense_) {
    // Straight into the accumulator when the whole piece is inside the box
    // (the usual case): the bounds, the cell count and the touched range
    // are then settled once for the piece, not per cell.
    const int ry = row - boxY_;
    const int ca = xa >> 8, cb = xb >> 8;
    const int c0 = MinOf(ca, cb) - boxX_, c1 = MaxOf(ca, cb) - boxX_;
    if (ry >= 0 && ry < boxH_ && c0 >= 0 && c1 <= boxW_) {
      count_ += size_t(c1 - c0 + 1);
      if (count_ > cellLimit_) {
        overflow_ = true;
        return;
      }
      int& lo = touchMin_[size_t(ry)];
      int& hi = touchMax_[size_t(ry)];
      lo = MinOf(lo, c0);
      hi = MaxOf(hi, c1);
      denseMinRow_ = MinOf(denseMinRow_, ry);
      denseMaxRow_ = MaxOf(denseMaxRow_, ry);
      int32_t* acc = acc_.data() + size_t(ry) * size_t(boxW_ + 2) - boxX_;
      WalkPiece(xa, ya, xb, yb, [acc](int col, int cover, int area) {
        // Wrapping sums: a hostile pile of edges garbles, never overflows.
        acc[col] = int32_t(uint32_t(acc[col]) + uint32_t(cover) * (2 * kSub) - uint32_t(area));
        acc[col + 1] = int32_t(uint32_t(acc[col + 1]) + uint32_t(area));
      });
      return;
    }
  }
  WalkPiece(xa, ya, xb, yb, [this, row](int col, int cover, int area) { AddCell(col, row, cover, area); });
}

// The pieces of the edge (x0, y0) to (x1, y1), one for each row it
// crosses: piece(row, xa, ya, xb, yb), ya to yb within the row, in the
// edge's direction. Fits32: the differences of the ends fit in an int
// (then one 32-bit load each on x87, not two halves).
template <bool Fits32, class Piece>
static inline void RowPieces(int x0, int y0, int x1, int y1, Piece&& piece) {
  const int ya = MinOf(y0, y1), yb = MaxOf(y0, y1);
  const int r0 = ya >> 8, r1 = (yb - 1) >> 8;
  if (r0 == r1) {  // within one row (most edges of flattened curves)
    piece(r0, x0, y0, x1, y1);
    return;
  }
  const bool down = y1 > y0;
  const double slope = Fits32 ? double(x1 - x0) / double(y1 - y0)
                              : double(int64_t(x1) - x0) / double(int64_t(y1) - y0);
  int px = down ? x0 : x1, py = ya;  // the upper end
  for (int row = r0; row <= r1; ++row) {
    const int ny = std::min(yb, (row + 1) * kSub);
    const int nx = ny == yb ? (down ? x1 : x0) : x0 + RoundToInt(double(ny - y0) * slope);
    if (down)
      piece(row, px, py, nx, ny);
    else
      piece(row, nx, ny, px, py);  // upward: the same piece walked the other way
    px = nx;
    py = ny;
  }
}

void Rasterizer::AddFixedLine(int x0, int y0, int x1, int y1) {
  if (y0 == y1) return;
  RowPieces<false>(x0, y0, x1, y1,
                   [this](int row, int xa, int ya, int xb, int yb) { AddRowPiece(row, xa, ya, xb, yb); });
}

// As AddFixedLine, for an edge whose cells all fall inside the dense box
// (a path inside the area, the box made from its points): the bounds, the
// cell count and the rows touched are settled once for the edge, and each
// row's piece goes straight into the sums.
void Rasterizer::AddDenseLine(int x0, int y0, int x1, int y1) {
  if (y0 == y1) return;
  const int r0 = MinOf(y0, y1) >> 8, r1 = (MaxOf(y0, y1) - 1) >> 8;
  // One cell per row and one more per column boundary crossed (x moves one
  // way only along an edge): the count the pieces would add up to.
  const int ca = x0 >> 8, cb = x1 >> 8;
  count_ += size_t(r1 - r0 + 1) + size_t(MaxOf(ca, cb) - MinOf(ca, cb));
  if (count_ > cellLimit_) {
    overflow_ = true;
    return;
  }
  denseMinRow_ = MinOf(denseMinRow_, r0 - boxY_);
  denseMaxRow_ = MaxOf(denseMaxRow_, r1 - boxY_);
  const size_t stride = size_t(boxW_ + 2);
  const int bx = boxX_, by = boxY_;
  RowPieces<true>(x0, y0, x1, y1, [&](int row, int xa, int pya, int xb, int pyb) {
    const size_t ry = size_t(row - by);
    int32_t* acc = acc_.data() + ry * stride - bx;
    const int pa = xa >> 8, pb = xb >> 8;
    touchMin_[ry] = MinOf(touchMin_[ry], MinOf(pa, pb) - bx);
    touchMax_[ry] = MaxOf(touchMax_[ry], MaxOf(pa, pb) - bx);
    auto add = [acc](int col, int cover, int area) {
      // Wrapping sums: a hostile pile of edges garbles, never overflows.
      acc[col] = int32_t(uint32_t(acc[col]) + uint32_t(cover) * (2 * kSub) - uint32_t(area));
      acc[col + 1] = int32_t(uint32_t(acc[col + 1]) + uint32_t(area));
    };
    if (pa == pb) {
      const int base = pa * kSub;
      add(pa, pyb - pya, (pyb - pya) * ((xa - base) + (xb - base)));
    } else {
      WalkPiece(xa, pya, xb, pyb, add);
    }
  });
}

void Rasterizer::SortRows() {
  const int rows = maxRow_ - minRow_ + 1;
  rowStart_.assign(rows + 1, 0);
  for (const Cell& c : cells_) rowStart_[c.y - minRow_ + 1]++;
  for (int i = 0; i < rows; ++i) rowStart_[i + 1] += rowStart_[i];
  if (sorted_.size() < cells_.size()) sorted_.resize(cells_.size());
  std::vector<int>& pos = rowFill_;
  pos.assign(rowStart_.begin(), rowStart_.end() - 1);
  for (const Cell& c : cells_) sorted_[pos[c.y - minRow_]++] = c;
  for (int i = 0; i < rows; ++i) {
    Cell* b = sorted_.data() + rowStart_[i];
    Cell* e = sorted_.data() + rowStart_[i + 1];
    if (e - b < 16) {
      for (Cell* p = b + 1; p < e; ++p) {
        Cell v = *p;
        Cell* q = p;
        while (q > b && (q - 1)->x > v.x) {
          *q = *(q - 1);
          --q;
        }
        *q = v;
      }
    } else {
      std::sort(b, e, [](const Cell& l, const Cell& r) { return l.x < r.x; });
    }
  }
}

}  // namespace detail
}  // namespace render
