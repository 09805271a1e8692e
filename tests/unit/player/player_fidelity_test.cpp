// Stroke widths through placements and the stage's scale, where a closed
// outline joins, the stage's colour and device text below high quality, at
// pixels worked out by hand (20 twips to the pixel on a 100 x 100 stage).
#include <gtest/gtest.h>

#include <string>

#include "field_writer.h"
#include "player.h"
#include "swf_writer.h"
#include "text.h"

namespace {

struct Frame {
  int width, height;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// The first frame of t as a 100 x 100 stage, drawn at size x size (the
// stage scaled to fit).
Frame FirstFrame(const swfw::Tags& t, int size) {
  swfw::MovieOptions o;
  o.width = o.height = 100;
  std::vector<uint8_t> file = swfw::Finish(t, o);
  player::Movie movie;
  std::string why;
  EXPECT_TRUE(movie.Load(file.data(), file.size(), &why)) << why;
  while (movie.CurrentFrame() < 1) movie.Advance();
  Frame f{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
  player::Target target;
  target.pixels = f.px.data();
  target.width = target.height = size;
  movie.Render(target);
  return f;
}

// One shape placed by m on a 100 x 100 stage (white, or without a
// background colour), drawn at size x size.
Frame Draw(const swfw::ShapeBuilder& s, const swfw::Matrix& m, int size = 100, bool background = true) {
  swfw::Tags t;
  if (background) t.Background(swfw::Rgb(0xFFFFFF));
  t.Shape(1, s);
  t.Place(1, 1, m);
  t.ShowFrame();
  return FirstFrame(t, size);
}

// How many pixels of red cover column x, from each pixel's share (red on
// white leaves green at 255 * (1 - coverage)).
double RedRows(const Frame& f, int x) {
  double sum = 0;
  for (int y = 0; y < f.height; ++y) sum += (255 - static_cast<int>(f.at(x, y) >> 8 & 255)) / 255.0;
  return sum;
}

TEST(PlayerStrokeWidth, ScaledByThePlacementAndAtLeastOnePixel) {
  // A horizontal line through the shape's (0, y): placed by the matrix, it
  // crosses column 50 of the target.
  struct Case {
    const char* what;
    int version;
    uint16_t width;  // twips
    bool noH, noV;
    double sx, sy;
    int size;       // the target (the stage is 100 x 100)
    double pixels;  // the line's width where it crosses column 50
  } cases[] = {
      {"hairline", 3, 0, false, false, 1, 1, 100, 1},
      {"hairline, scaled up", 3, 0, false, false, 4, 4, 100, 1},
      {"hairline, stage at 2x", 3, 0, false, false, 1, 1, 200, 1},
      {"half a pixel", 3, 10, false, false, 1, 1, 100, 1},
      {"one pixel at a quarter", 3, 20, false, false, 0.25, 0.25, 100, 1},
      {"2 px at 4x", 3, 40, false, false, 4, 4, 100, 8},
      {"2 px, stage at 2x", 3, 40, false, false, 1, 1, 200, 4},
      {"no scale at 4x", 4, 40, true, true, 4, 4, 100, 2},
      {"no scale, stage at 2x", 4, 40, true, true, 4, 4, 200, 4},
      {"no vertical scale, stretched vertically", 4, 40, false, true, 1, 4, 100, 2},
      {"no horizontal scale, stretched horizontally", 4, 40, true, false, 4, 1, 100, 2},
      {"no horizontal scale, stretched vertically", 4, 40, true, false, 1, 4, 100, 8},
      {"no horizontal scale, a third of a pixel", 4, 40, true, false, 4, 1.0 / 6, 100, 1},
  };
  for (const Case& k : cases) {
    swfw::ShapeBuilder s(k.version);
    swfw::LineOptions o;
    o.noHScale = k.noH, o.noVScale = k.noV;
    int pen = k.version == 4 ? s.Line2(k.width, swfw::Rgb(0xFF0000), o) : s.Line(k.width, swfw::Rgb(0xFF0000));
    // x from -200 to 400 stage pixels whatever the scale; y at 40 stage pixels.
    const int32_t x0 = static_cast<int32_t>(-4000 / k.sx), x1 = static_cast<int32_t>(8000 / k.sx);
    s.MoveTo(x0, static_cast<int32_t>(800 / k.sy));
    s.Style(0, 0, pen);
    s.LineTo(x1, static_cast<int32_t>(800 / k.sy));
    Frame f = Draw(s, swfw::Scale(k.sx, k.sy), k.size);
    EXPECT_NEAR(RedRows(f, f.width / 2), k.pixels, 0.05) << k.what;
  }
}

TEST(PlayerStrokeWidth, ClosedOutlinesJoinWhereTheyStart) {
  // A square outline 20..60 px, 10 px wide, without caps, mitred; it starts
  // and ends at (20, 20). Closed, that corner is mitred like the others;
  // with the no-close flag its two ends meet without a join, leaving the
  // corner's outer square (15..20, 15..20) empty.
  for (bool noClose : {false, true}) {
    swfw::ShapeBuilder s(4);
    swfw::LineOptions o;
    o.startCap = o.endCap = 1;
    o.join = 2;
    o.noClose = noClose;
    s.Rectangle(400, 400, 1200, 1200, 0, s.Line2(200, swfw::Rgb(0xFF0000), o));
    Frame f = Draw(s, swfw::Matrix());
    EXPECT_EQ(f.at(17, 17), noClose ? 0xFFFFFFu : 0xFF0000u) << "start corner, no-close " << noClose;
    EXPECT_EQ(f.at(62, 17), 0xFF0000u) << "another corner, no-close " << noClose;
    EXPECT_EQ(f.at(62, 62), 0xFF0000u) << "another corner, no-close " << noClose;
    EXPECT_EQ(f.at(40, 40), 0xFFFFFFu) << "inside";
  }
}

TEST(PlayerStage, WhiteWhereTheMovieSetsNoColour) {
  swfw::ShapeBuilder s;
  s.Rectangle(0, 0, 400, 400, s.SolidFill(swfw::Rgb(0xFF0000)));
  for (int size : {100, 50}) {
    Frame f = Draw(s, swfw::Matrix(), size, false);
    EXPECT_EQ(f.at(size / 10, size / 10), 0xFF0000u) << size;
    EXPECT_EQ(f.at(size - 1, size - 1), 0xFFFFFFu) << size;
    EXPECT_EQ(f.at(size / 2, size / 2), 0xFFFFFFu) << size;
  }
}

// Every character a box 0..300 x -700..0 of a 1024 em, advance 400.
struct BoxFonts : player::text::FontProvider {
  bool LoadGlyph(const std::string&, bool, bool, uint32_t ch, int em, player::text::Glyph* out) override {
    *out = player::text::Glyph();
    out->advance = 400 * em / 1024;
    if (ch == ' ') return true;
    player::text::Contour c;
    c.start = {0, -700 * em / 1024};
    c.segments.push_back({false, {}, {300 * em / 1024, -700 * em / 1024}});
    c.segments.push_back({false, {}, {300 * em / 1024, 0}});
    c.segments.push_back({false, {}, {0, 0}});
    out->contours.push_back(c);
    return true;
  }
  bool Metrics(const std::string&, bool, bool, int em, int32_t* ascent, int32_t* descent, int32_t* leading) override {
    *ascent = 800 * em / 1024, *descent = 200 * em / 1024, *leading = 0;
    return true;
  }
};

TEST(PlayerQuality, DeviceTextIsSmoothAtEveryQuality) {
  // A field of device text placed half a pixel off the grid: its boxes'
  // left and right edges cut pixels in half, at any quality (the system
  // draws device fonts), while a shape's edge at low quality does not.
  swfw::Tags t;
  t.Background(swfw::Rgb(0xFFFFFF));
  t.Raw(37, swfw::EditTextBody(1, 80, 40, 0, 0, "", "WWWW"));
  swfw::ShapeBuilder box;
  box.Rectangle(0, 1600, 400, 1900, box.SolidFill(swfw::Rgb(0x000000)));
  t.Shape(2, box);
  t.Place(1, 1, swfw::Translate(210, 210));
  t.Place(2, 2, swfw::Translate(210, 0));
  t.ShowFrame();
  swfw::MovieOptions o;
  o.width = o.height = 100;
  std::vector<uint8_t> file = swfw::Finish(t, o);
  BoxFonts fonts;
  for (int q : {player::kLow, player::kMedium, player::kHigh}) {
    player::Movie movie;
    std::string why;
    ASSERT_TRUE(movie.Load(file.data(), file.size(), &why)) << why;
    movie.SetFontProvider(&fonts);
    movie.SetQuality(q);
    while (movie.CurrentFrame() < 1) movie.Advance();
    Frame f{100, 100, std::vector<uint32_t>(100 * 100)};
    player::Target target;
    target.pixels = f.px.data();
    target.width = target.height = 100;
    movie.Render(target);
    // Partly covered pixels in rows 10..40 (the text), none in the shape
    // at low quality.
    int partlyText = 0, partlyShape = 0;
    for (int y = 10; y < 40; ++y)
      for (int x = 0; x < 100; ++x) partlyText += (f.at(x, y) & 255) > 20 && (f.at(x, y) & 255) < 235;
    for (int y = 80; y < 95; ++y)
      for (int x = 0; x < 100; ++x) partlyShape += (f.at(x, y) & 255) > 20 && (f.at(x, y) & 255) < 235;
    EXPECT_GT(partlyText, 8) << "quality " << q;
    if (q == player::kLow) EXPECT_EQ(partlyShape, 0);
    else EXPECT_GT(partlyShape, 8) << "quality " << q;
  }
}

}  // namespace

// Two rectangles of one shape that meet at x = 50.5 px, 10..90 px high:
// column 50 is half left fill, half right fill.
swfw::ShapeBuilder Neighbours(swfw::Color left, swfw::Color right) {
  swfw::ShapeBuilder s(3);
  const int l = s.SolidFill(left), r = s.SolidFill(right);
  s.Style(0, l, 0);
  s.MoveTo(1010, 1800);
  s.LineTo(200, 1800);
  s.LineTo(200, 200);
  s.LineTo(1010, 200);
  s.Style(r, l, 0);  // the common edge, downwards
  s.LineTo(1010, 1800);
  s.Style(r, 0, 0);
  s.LineTo(1800, 1800);
  s.LineTo(1800, 200);
  s.LineTo(1010, 200);
  return s;
}

TEST(PlayerNeighbourFills, NothingBelowShowsWhereTwoFillsMeet) {
  struct Case {
    const char* what;
    swfw::Color left, right;
    uint32_t edge;  // column 50, 0x00RRGGBB on the white stage
  } cases[] = {
      {"red against blue: half each, no white", swfw::Rgb(0xFF0000), swfw::Rgb(0x0000FF), 0x800080},
      {"one colour on both sides: as inside", swfw::Rgb(0x00FF00), swfw::Rgb(0x00FF00), 0x00FF00},
      {"half-transparent black on both sides: as inside", swfw::Rgb(0x000000, 128), swfw::Rgb(0x000000, 128),
       0x7F7F7F},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Frame f = Draw(Neighbours(k.left, k.right), swfw::Matrix());
    const uint32_t got = f.at(50, 50) & 0xFFFFFF;
    for (int shift : {0, 8, 16}) {
      const int g = static_cast<int>(got >> shift & 255), want = static_cast<int>(k.edge >> shift & 255);
      EXPECT_NEAR(g, want, 2) << k.what << std::hex << ": got " << got;
    }
  }
}

TEST(PlayerNeighbourFills, AFillLyingOverAnotherOfTheShapeHidesIt) {
  // Not every writer cuts a shape's areas apart: a green square over the
  // left rectangle, edged on one side only, shows as green, not as the sum.
  swfw::ShapeBuilder s = Neighbours(swfw::Rgb(0xFF0000), swfw::Rgb(0x0000FF));
  const int green = s.SolidFill(swfw::Rgb(0x00FF00));
  s.Rectangle(400, 800, 800, 1200, green);
  Frame f = Draw(s, swfw::Matrix());
  EXPECT_EQ(f.at(30, 50) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(f.at(15, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(f.at(70, 50) & 0xFFFFFF, 0x0000FFu);
}

// shape as a mask over a black square filling the 100 x 100 stage.
Frame Masked(const swfw::ShapeBuilder& shape) {
  swfw::Tags t;
  t.Background(swfw::Rgb(0xFFFFFF));
  t.Shape(1, shape);
  swfw::ShapeBuilder black(3);
  black.Rectangle(0, 0, 2000, 2000, black.SolidFill(swfw::Rgb(0x000000)));
  t.Shape(2, black);
  swfw::Matrix m;
  swfw::PlaceOptions mask;
  mask.character = 1;
  mask.matrix = &m;
  mask.clipDepth = 2;
  t.PlaceWith(1, mask);
  t.Place(2, 2, m);
  t.ShowFrame();
  return FirstFrame(t, 100);
}

TEST(PlayerNeighbourFills, AMaskOfNeighbourFillsCoversTheirCommonEdgeFully) {
  Frame f = Masked(Neighbours(swfw::Rgb(0xFF0000), swfw::Rgb(0x0000FF)));
  EXPECT_EQ(f.at(50, 50) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(f.at(5, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PlayerMask, LineStylesOfTheMaskAreLeftOut) {
  // A square 20..80 px outlined 10 px wide: only its fill masks, and an
  // outline alone masks nothing.
  for (bool filled : {true, false}) {
    SCOPED_TRACE(filled ? "filled" : "outline only");
    swfw::ShapeBuilder s(3);
    s.Rectangle(400, 400, 1600, 1600, filled ? s.SolidFill(swfw::Rgb(0xFF0000)) : 0, s.Line(200, swfw::Rgb(0x00FF00)));
    Frame f = Masked(s);
    EXPECT_EQ(f.at(50, 50) & 0xFFFFFF, filled ? 0x000000u : 0xFFFFFFu);
    EXPECT_EQ(f.at(17, 50) & 0xFFFFFF, 0xFFFFFFu);  // under the outline, outside the fill
  }
}
