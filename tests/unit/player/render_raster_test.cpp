// Coverage of filled areas, worked out from the geometry: exact areas,
// the two fill rules, anti-aliasing by quality, clipping at the sides.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_test_util.h"

using namespace render;
using namespace rtest;

namespace {

// Alpha of pixel (x, y) after filling path white onto a transparent canvas,
// the same through the dense accumulator and through sorted cells.
int CoverageAt(const Path& path, FillRule rule, Quality q, int x, int y, int w = 32, int h = 32) {
  int alpha[2];
  for (int cells = 0; cells < 2; ++cells) {
    Canvas c;
    Limits lim;
    if (cells) lim.denseArea = 0;
    c.SetLimits(lim);
    EXPECT_TRUE(c.Reset(w, h, 0));
    c.SetQuality(q);
    c.Fill(path, rule, Paint::Solid(Rgb(255, 255, 255)));
    alpha[cells] = A(At(c, x, y));
  }
  EXPECT_EQ(alpha[0], alpha[1]) << "dense and cells differ at " << x << "," << y;
  return alpha[0];
}

TEST(RenderRaster, PartlyCoveredPixelByQuality) {
  struct Case {
    float right;  // a rectangle from x = 0 to right over rows 0..4
    Quality q;
    int alpha;  // of pixel (10, 2)
  } cases[] = {
      // medium: edges on a half-pixel grid, coverage in quarters
      {10.5f, Quality::kHigh, 128},  {10.5f, Quality::kMedium, 128}, {10.5f, Quality::kLow, 255},
      {10.3f, Quality::kHigh, 77},   {10.3f, Quality::kMedium, 128}, {10.3f, Quality::kLow, 0},
      {10.2f, Quality::kHigh, 51},   {10.2f, Quality::kMedium, 0},   {10.2f, Quality::kLow, 0},
      {10.75f, Quality::kHigh, 191}, {10.75f, Quality::kMedium, 255}, {10.75f, Quality::kLow, 255},
  };
  for (const Case& k : cases) {
    int a = CoverageAt(Rect(0, 0, k.right, 4), FillRule::kNonZero, k.q, 10, 2);
    EXPECT_NEAR(a, k.alpha, 1) << "right " << k.right << " quality " << int(k.q);
    EXPECT_EQ(CoverageAt(Rect(0, 0, k.right, 4), FillRule::kNonZero, k.q, 9, 2), 255);
    EXPECT_EQ(CoverageAt(Rect(0, 0, k.right, 4), FillRule::kNonZero, k.q, 11, 2), 0);
  }
}

TEST(RenderRaster, DiagonalEdgeCoversExactAreas) {
  // The triangle (0,0) (8,0) (0,8): the edge x + y = 8 halves the pixels it
  // crosses corner to corner, and a vertex in a pixel cuts an exact share.
  Path p;
  p.MoveTo(0, 0);
  p.LineTo(8, 0);
  p.LineTo(0, 8);
  p.Close();
  Canvas c;
  ASSERT_TRUE(c.Reset(10, 10, 0));
  c.Fill(p, FillRule::kNonZero, Paint::Solid(Rgb(255, 255, 255)));
  EXPECT_EQ(A(At(c, 2, 4)), 255);  // x + y <= 8 on all corners
  EXPECT_NEAR(A(At(c, 2, 5)), 128, 1);
  EXPECT_NEAR(A(At(c, 3, 4)), 128, 1);  // corners (4,4) and (3,5) on the edge
  EXPECT_NEAR(A(At(c, 7, 0)), 128, 1);
  EXPECT_EQ(A(At(c, 4, 4)), 0);
  // A small triangle: (0,0) (1,0) (0,1) covers half of pixel 0; (0,0) (2,0) (0,1) three quarters of pixel 0.
  Path t;
  t.MoveTo(0, 0);
  t.LineTo(2, 0);
  t.LineTo(0, 1);
  t.Close();
  EXPECT_NEAR(CoverageAt(t, FillRule::kNonZero, Quality::kHigh, 0, 0), 191, 1);
  EXPECT_NEAR(CoverageAt(t, FillRule::kNonZero, Quality::kHigh, 1, 0), 64, 1);
}

TEST(RenderRaster, SameDirectionOverlapUnderBothRules) {
  // Two clockwise squares in one path overlapping in 10..20 x 10..20; and the
  // second one reversed, whose overlap has winding 0 under both rules.
  Path same;
  same.AddRect(0, 0, 20, 20);
  same.AddRect(10, 10, 30, 30);
  Path opposite;
  opposite.AddRect(0, 0, 20, 20);
  opposite.MoveTo(10, 10);
  opposite.LineTo(10, 30);
  opposite.LineTo(30, 30);
  opposite.LineTo(30, 10);
  opposite.Close();
  struct Case {
    const Path* path;
    FillRule rule;
    int overlap, onlyFirst, onlySecond;
  } cases[] = {
      {&same, FillRule::kNonZero, 255, 255, 255},
      {&same, FillRule::kEvenOdd, 0, 255, 255},
      {&opposite, FillRule::kNonZero, 0, 255, 255},
      {&opposite, FillRule::kEvenOdd, 0, 255, 255},
  };
  for (const Case& k : cases) {
    for (Quality q : {Quality::kLow, Quality::kMedium, Quality::kHigh}) {
      EXPECT_EQ(CoverageAt(*k.path, k.rule, q, 15, 15), k.overlap);
      EXPECT_EQ(CoverageAt(*k.path, k.rule, q, 5, 5), k.onlyFirst);
      EXPECT_EQ(CoverageAt(*k.path, k.rule, q, 25, 25), k.onlySecond);
    }
  }
  // The overlap's edge pixel under even-odd: half of pixel 10 is in both squares.
  Path half;
  half.AddRect(0, 0, 10.5f, 20);
  half.AddRect(10, 0, 30, 20);
  EXPECT_NEAR(CoverageAt(half, FillRule::kEvenOdd, Quality::kHigh, 10, 5), 128, 1);
  EXPECT_EQ(CoverageAt(half, FillRule::kNonZero, Quality::kHigh, 10, 5), 255);
}

TEST(RenderRaster, CurvedOutlineAreaAndUnclosedSubpaths) {
  // A circle of radius 10: the coverage sums to pi * r^2.
  Path circle;
  circle.AddEllipse(16, 16, 10, 10);
  Canvas c;
  ASSERT_TRUE(c.Reset(32, 32, 0));
  c.Fill(circle, FillRule::kNonZero, Paint::Solid(Rgb(255, 255, 255)));
  double sum = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) sum += A(At(c, x, y)) / 255.0;
  EXPECT_NEAR(sum, M_PI * 100, M_PI * 100 * 0.01);
  EXPECT_EQ(A(At(c, 16, 16)), 255);
  EXPECT_EQ(A(At(c, 16, 4)), 0);
  // A subpath left open is closed for filling: a triangle without Close.
  Path open;
  open.MoveTo(0, 0);
  open.LineTo(8, 0);
  open.LineTo(0, 8);
  open.MoveTo(20, 20);  // and a second subpath the same way
  open.LineTo(28, 20);
  open.LineTo(20, 28);
  EXPECT_EQ(CoverageAt(open, FillRule::kNonZero, Quality::kHigh, 2, 2), 255);
  EXPECT_EQ(CoverageAt(open, FillRule::kNonZero, Quality::kHigh, 22, 22), 255);
  EXPECT_EQ(CoverageAt(open, FillRule::kNonZero, Quality::kHigh, 10, 10), 0);
}

TEST(RenderRaster, AreasPastTheSidesAndHostileCoordinates) {
  // A square mostly outside left and top: the visible part is exact.
  EXPECT_EQ(CoverageAt(Rect(-1000, -1000, 5, 5), FillRule::kNonZero, Quality::kHigh, 0, 0), 255);
  EXPECT_EQ(CoverageAt(Rect(-1000, -1000, 5, 5), FillRule::kNonZero, Quality::kHigh, 4, 4), 255);
  EXPECT_EQ(CoverageAt(Rect(-1000, -1000, 5, 5), FillRule::kNonZero, Quality::kHigh, 5, 4), 0);
  // A slanted edge crossing the left side: (-10,0) (10,20) (-10,20); at y in
  // 10..11 the edge is at x = 10 + y - 20 ... x = y - 10: pixel (0,10) half covered.
  Path slant;
  slant.MoveTo(-10, 0);
  slant.LineTo(10, 20);
  slant.LineTo(-10, 20);
  slant.Close();
  EXPECT_NEAR(CoverageAt(slant, FillRule::kNonZero, Quality::kHigh, 0, 10), 128, 1);
  EXPECT_EQ(CoverageAt(slant, FillRule::kNonZero, Quality::kHigh, 0, 11), 255);
  // Past the right and bottom sides: nothing breaks, the inside fills.
  EXPECT_EQ(CoverageAt(Rect(20, 20, 1e7f, 1e7f), FillRule::kNonZero, Quality::kHigh, 31, 31), 255);
  // Infinite and NaN points are dropped; huge ones clipped.
  Path bad;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  bad.MoveTo(inf, 0);
  bad.LineTo(nan, 5);
  bad.LineTo(-3e38f, 3e38f);
  bad.QuadTo(3e38f, nan, 5, 5);
  CoverageAt(bad, FillRule::kEvenOdd, Quality::kHigh, 0, 0);
}

TEST(RenderRaster, DenseBoxAndCellsAgreeOnEveryPixel) {
  // A path inside the canvas is walked straight into the dense box, any
  // other through sorted cells: for the same path both give every pixel
  // the same coverage, edges going up and down, steep and shallow, crossing
  // many columns within a row or staying in one, at each quality and rule.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto coord = [&next]() { return 1 + float(next() % 46000) / 1000.f; };
  const int w = 48, h = 48;
  for (int round = 0; round < 60; ++round) {
    Path p;
    p.MoveTo(coord(), coord());
    for (int e = int(next() % 7); e >= 0; --e) {
      if (next() % 3) p.LineTo(coord(), coord());
      else p.QuadTo(coord(), coord(), coord(), coord());
      if (next() % 5 == 0) p.MoveTo(coord(), coord());
    }
    const Quality q = Quality(round % 3);
    const FillRule rule = round % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
    Canvas c[2];
    for (int cells = 0; cells < 2; ++cells) {
      Limits lim;
      if (cells) lim.denseArea = 0;
      c[cells].SetLimits(lim);
      ASSERT_TRUE(c[cells].Reset(w, h, 0));
      c[cells].SetQuality(q);
      c[cells].Fill(p, rule, Paint::Solid(Rgb(255, 255, 255)));
    }
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) differ += A(At(c[0], x, y)) != A(At(c[1], x, y));
    EXPECT_EQ(differ, 0) << "round " << round;
  }
}

}  // namespace
