// The scanline rasterizer behind Canvas (internal): edges are cut into
// cells of one pixel, each holding the signed height the edges cross in it
// (cover) and twice the area they leave to their left (area); a sweep of a
// row's cells sorted by x then gives every pixel's exact covered area.
// Only cells on edges are stored; runs between them are constant.
// A path whose bounding box is small enough goes faster through a dense
// accumulator over that box instead (no cells to sort): each cell's share
// is added at its pixel and the next, and a running sum along the row
// gives the same coverage.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster.h"

namespace render {
namespace detail {

// Subpixel units per pixel.
constexpr int kSub = 256;

class Rasterizer {
 public:
  // Starts a new area; nothing outside [left, right) x [top, bottom) is kept.
  void Reset(int left, int top, int right, int bottom, Quality quality);
  // At most this many cells; past it the area is dropped (Overflowed).
  void SetCellLimit(size_t cells) { cellLimit_ = cells; }
  bool Overflowed() const { return overflow_; }
  // Paths whose box (within the area) has at most this many pixels use the
  // dense accumulator (4 bytes a pixel, kept for reuse); 0 = never.
  void SetDenseLimit(size_t pixels) { denseLimit_ = pixels; }
  // Whether constant runs shorter than 64 pixels join the runs of per-pixel
  // coverage around them (fewer, longer runs: for paints that cost per call).
  void SetMergeRuns(bool merge) { mergeRuns_ = merge; }
  // Bytes held for reuse between paths.
  size_t ScratchBytes() const;
  // Adds every subpath of path, each closed, curves flattened to tolerance.
  void AddPath(const Path& path, float tolerance = 0.05f);
  void AddLine(double x0, double y0, double x1, double y1);
  bool Empty() const { return count_ == 0 || overflow_; }

  // For each row, each run of pixels with coverage: sink(y, x0, x1, alpha,
  // constant) with alpha[0 .. x1-x0) coverage 0..255, or alpha null and
  // every pixel's coverage constant (1..255).
  template <class Sink>
  void Sweep(FillRule rule, Sink&& sink);
  // As Sweep; before each row, prefetch(row + ahead, x0, x1) names the
  // pixels a later row will touch, so that their memory is fetched early.
  template <class Sink, class Prefetch>
  void Sweep(FillRule rule, Sink&& sink, Prefetch&& prefetch);

 private:
  struct Cell {
    int x, y, cover, area;
  };
  void AddFixedLine(int x0, int y0, int x1, int y1);
  void AddDenseLine(int x0, int y0, int x1, int y1);
  void AddRowPiece(int row, int xa, int ya, int xb, int yb);
  void AddCell(int x, int y, int cover, int area);
  void SortRows();
  void ClearDense();
  int Alpha(int64_t v, FillRule rule) const;
  template <class Sink, class Prefetch>
  void SweepDense(FillRule rule, Sink& sink, Prefetch& prefetch);

  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  Quality quality_ = Quality::kHigh;
  std::vector<Cell> cells_;
  std::vector<Cell> sorted_;
  std::vector<int> rowStart_, rowFill_;
  std::vector<uint8_t> alpha_;
  int minRow_ = 0, maxRow_ = -1;
  size_t cellLimit_ = size_t(4) << 20;
  size_t count_ = 0;  // cells added
  bool overflow_ = false;
  // The dense accumulator: rows of boxW_ + 2 sums over the box from
  // (boxX_, boxY_); per row the range of indexes touched, or max < 0.
  size_t denseLimit_ = size_t(1) << 21;
  bool dense_ = false;
  bool mergeRuns_ = false;
  int boxX_ = 0, boxY_ = 0, boxW_ = 0, boxH_ = 0;
  std::vector<int32_t> acc_;
  std::vector<int> touchMin_, touchMax_;
  int denseMinRow_ = 0, denseMaxRow_ = -1;
};

inline int Rasterizer::Alpha(int64_t v, FillRule rule) const {
  constexpr int64_t kFull = int64_t(2) * kSub * kSub;  // a fully covered pixel
  if (v < 0) v = -v;
  if (rule == FillRule::kNonZero) {
    if (v > kFull) v = kFull;
  } else {
    v &= 2 * kFull - 1;
    if (v > kFull) v = 2 * kFull - v;
  }
  int c = int(v >> 9);  // 0..256
  switch (quality_) {
    case Quality::kLow: return c >= 128 ? 255 : 0;
    case Quality::kMedium: return ((c + 32) >> 6) * 255 / 4;
    default: return (c * 255 + 128) >> 8;
  }
}

// As Alpha, for a sum kept in 32 bits (wrapping, as the dense sums are):
// the same result while fewer than 16384 windings pile up, and cheaper on
// 32-bit processors. The quality is passed in, not read from the object:
// the sweep's byte stores would make the compiler read it again each time.
inline int Alpha32(uint32_t u, FillRule rule, Quality quality) {
  constexpr uint32_t kFull = uint32_t(2) * kSub * kSub;
  uint32_t v;
  if (rule == FillRule::kNonZero) {
    const int32_t s = int32_t(u);
    v = s < 0 ? 0u - u : u;
    if (v > kFull) v = kFull;
  } else {
    v = u & (2 * kFull - 1);
    if (v > kFull) v = 2 * kFull - v;
  }
  const int c = int(v >> 9);  // 0..256
  switch (quality) {
    case Quality::kLow: return c >= 128 ? 255 : 0;
    case Quality::kMedium: return ((c + 32) >> 6) * 255 / 4;
    default: return (c * 255 + 128) >> 8;
  }
}

#if defined(__SSE2__)
// Bit i set where p[i] is not zero, for i in 0..7.
inline unsigned NonZero8(const int32_t* p) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), z);
  const __m128i hi = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), z);
  return ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(lo)) | _mm_movemask_ps(_mm_castsi128_ps(hi)) << 4) & 255u;
}
#endif

template <class Sink>
void Rasterizer::Sweep(FillRule rule, Sink&& sink) {
  Sweep(rule, sink, [](int, int, int) {});
}

template <class Sink, class Prefetch>
void Rasterizer::SweepDense(FillRule rule, Sink& sink, Prefetch& prefetch) {
  const Quality quality = quality_;  // locals: the byte stores below would make them be read again
  const int bx = boxX_, mergeBelow = mergeRuns_ ? 64 : 8;
  constexpr int kAhead = 4;
  const int stride = boxW_ + 2;
  if (alpha_.size() < size_t(boxW_) + 8) alpha_.resize(size_t(boxW_) + 8);
  uint8_t* buf = alpha_.data();
  for (int ry = denseMinRow_; ry <= denseMaxRow_; ++ry) {
    if (ry + kAhead <= denseMaxRow_ && touchMax_[size_t(ry + kAhead)] >= 0)
      prefetch(boxY_ + ry + kAhead, boxX_ + touchMin_[size_t(ry + kAhead)], boxX_ + touchMax_[size_t(ry + kAhead)]);
    const int lo = touchMin_[size_t(ry)], hi = touchMax_[size_t(ry)];
    if (hi < 0) continue;
    touchMin_[size_t(ry)] = boxW_ + 2;
    touchMax_[size_t(ry)] = -1;
    int32_t* a = acc_.data() + size_t(ry) * stride;
    const int end = std::min(hi + 2, boxW_);  // sums past the box change nothing drawn
    const int y = boxY_ + ry;
    uint32_t sum = 0;  // wrapping, as the sums themselves
    int pend = -1;  // start of a pending run of per-pixel coverage
    auto flush = [&](int upTo) {
      if (pend >= 0) {
        sink(y, bx + pend, bx + upTo, buf + pend, 0);
        pend = -1;
      }
    };
    int x = lo;
    while (x < end) {
      sum += uint32_t(a[x]);
      a[x] = 0;
      // Along an edge most cells follow one another: a cell whose next one
      // has a sum too is a pixel of its own, with no search for the run.
      if (x + 1 < end && a[x + 1] != 0) {
        const int al = Alpha32(sum, rule, quality);
        if (al == 0) {
          flush(x);
        } else {
          if (pend < 0) pend = x;
          buf[x] = uint8_t(al);
        }
        ++x;
        continue;
      }
      // Pixels x .. z-1 share this sum: z is the next non-zero sum or end.
#if defined(__SSE2__)
      // Eight at a time with one branch for each eight (the way out of a
      // loop is what costs here). A bit at end stops the search there; the
      // sums read past end (up to eight, the buffer has room) count for
      // nothing.
      int z = x + 1;
      for (;;) {
        unsigned m = NonZero8(a + z);
        const int left = end - z;
        if (left <= 8) {
          m = (m | 1u << left) & ((2u << left) - 1);
          z += __builtin_ctz(m);
          break;
        }
        if (m) {
          z += __builtin_ctz(m);
          break;
        }
        z += 8;
      }
#else
      // Without SSE2 (32-bit x86 builds) eight at a time by plain loads.
      int z = x + 1;
      while (z + 8 <= end && (a[z] | a[z + 1] | a[z + 2] | a[z + 3] | a[z + 4] | a[z + 5] | a[z + 6] | a[z + 7]) == 0)
        z += 8;
      while (z + 4 <= end && (a[z] | a[z + 1] | a[z + 2] | a[z + 3]) == 0) z += 4;
      while (z < end && a[z] == 0) ++z;
#endif
      const int al = Alpha32(sum, rule, quality);
      if (al == 0) {
        flush(x);
      } else if (z - x >= mergeBelow) {
        flush(x);
        sink(y, bx + x, bx + z, static_cast<const uint8_t*>(nullptr), al);
      } else if (z - x > 8) {  // merged into the run of per-pixel coverage
        if (pend < 0) pend = x;
        std::memset(buf + x, al, size_t(z - x));
      } else {
        if (pend < 0) pend = x;
        const uint64_t eight = 0x0101010101010101ull * uint32_t(al);
        std::memcpy(buf + x, &eight, 8);  // fewer than 8: one store (the buffer has room past the box)
      }
      x = z;
    }
    flush(end);
    for (int k = std::max(end, lo); k <= hi + 1; ++k) a[k] = 0;
  }
  denseMinRow_ = 0;
  denseMaxRow_ = -1;
}

template <class Sink, class Prefetch>
void Rasterizer::Sweep(FillRule rule, Sink&& sink, Prefetch&& prefetch) {
  if (Empty()) {
    ClearDense();
    return;
  }
  if (dense_) {
    SweepDense(rule, sink, prefetch);
    count_ = 0;
    return;
  }
  constexpr int kAhead = 4;
  SortRows();
  const int width = right_ - left_;
  if (int(alpha_.size()) < width) alpha_.resize(width);
  uint8_t* buf = alpha_.data();
  for (int row = minRow_; row <= maxRow_; ++row) {
    const Cell* c = sorted_.data() + rowStart_[row - minRow_];
    const Cell* end = sorted_.data() + rowStart_[row - minRow_ + 1];
    if (row + kAhead <= maxRow_) {
      int ahead = rowStart_[row - minRow_ + kAhead], aheadEnd = rowStart_[row - minRow_ + kAhead + 1];
      if (ahead < aheadEnd) prefetch(row + kAhead, sorted_[size_t(ahead)].x, sorted_[size_t(aheadEnd - 1)].x);
    }
    if (c == end) continue;
    int64_t acc = 0;
    int runStart = -1;  // start of the pending run of per-pixel coverage (relative x)
    int runEnd = 0;
    auto flush = [&]() {
      if (runStart >= 0) {
        sink(row, left_ + runStart, left_ + runEnd, buf + runStart, 0);
        runStart = -1;
      }
    };
    while (c != end) {
      int x = c->x;
      int64_t cover = 0, area = 0;
      while (c != end && c->x == x) {
        cover += c->cover;
        area += c->area;
        ++c;
      }
      int rx = x - left_;
      if (rx >= width) break;
      if (rx >= 0) {
        int a = Alpha((acc + cover) * (2 * kSub) - area, rule);
        if (a) {
          if (runStart < 0) runStart = rx;
          buf[rx] = uint8_t(a);
          runEnd = rx + 1;
        } else {
          flush();
        }
      }
      acc += cover;
      int next = c != end ? c->x - left_ : width;
      if (next > width) next = width;
      int from = rx + 1 < 0 ? 0 : rx + 1;
      if (from < next) {
        int a = Alpha(acc * (2 * kSub), rule);
        if (a == 0) {
          flush();
        } else if (next - from >= 8) {  // a long constant run goes on its own
          flush();
          sink(row, left_ + from, left_ + next, static_cast<const uint8_t*>(nullptr), a);
        } else {
          if (runStart < 0) runStart = from;
          for (int i = from; i < next; ++i) buf[i] = uint8_t(a);
          runEnd = next;
        }
      }
    }
    flush();
  }
}

}  // namespace detail
}  // namespace render
