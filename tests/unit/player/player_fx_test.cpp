// The filters of PlaceObject3 beyond blur, glow and drop shadow, and 9-slice
// scaling, at pixels: small movies from the SWF writer drawn 1:1 (20 twips
// to the pixel) with expected pixels worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "filter_writer.h"
#include "player.h"
#include "swf_writer.h"

namespace {

const uint32_t kGrey = 0x808080;
const uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// The movie of t (w x h pixels) after its first frame, as 0x00RRGGBB.
std::vector<uint32_t> FirstFrame(const swfw::Tags& t, int w, int h, player::Movie* movie) {
  swfw::MovieOptions o;
  o.width = w;
  o.height = h;
  o.version = 8;
  std::vector<uint8_t> file = swfw::Finish(t, o);
  std::string why;
  EXPECT_TRUE(movie->Load(file.data(), file.size(), &why)) << why;
  movie->SetScaleMode(player::kExactFit);
  movie->Advance();
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  player::Target target;
  target.pixels = px.data();
  target.width = w;
  target.height = h;
  movie->Render(target);
  return px;
}

swfw::ShapeBuilder Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
  swfw::ShapeBuilder s(3);
  s.Rectangle(x0, y0, x1, y1, s.SolidFill(swfw::Rgb(rgb)));
  return s;
}

swfw::Stop Stop(uint8_t ratio, uint32_t rgb, uint8_t alpha = 255) { return swfw::Stop{ratio, swfw::Rgb(rgb, alpha)}; }

swfw::FilterLook Look(swfw::FilterPlace place, double blurX, double distance, bool knockout = false) {
  swfw::FilterLook l;
  l.place = place;
  l.blurX = blurX;
  l.blurY = 0;  // no blur down: each row is the same
  l.angle = 0;  // offset to the right: the light comes from the left
  l.distance = distance;
  l.knockout = knockout;
  return l;
}

}  // namespace

TEST(PlayerFilters, EachFilterAtPixels) {
  // A 10-pixel square (x and y 10..20) of colour `square` on grey, with one
  // filter; pixels of row y = 15 (columns in `at`) are checked. Blur boxes
  // are 1 (none) or 3 pixels wide across; offsets are +x.
  //  bevel, inner, distance 2: v(x) = A(x + 2) - A(x - 2), so columns 10-11
  //    take the highlight (red), 18-19 the shadow (blue), the rest stays;
  //    outer: 8-9 red, 20-21 blue, under the object; full: both.
  //  gradient glow, blur 3: the blurred alpha is 85 at x 9 and 20, 170 at
  //    10 and 19, 255 between, so x 9 and 20 show the stop at 85 (blue);
  //    with distance 2 it moves right: 255 (green) at 20, 170 (red) at 21,
  //    85 (blue) at 22. Inner: the complement, 85 at x 10 and 19.
  //  gradient bevel: v = +255 picks ratio 0 (red), -255 ratio 255 (blue),
  //    0 ratio 128 (transparent).
  //  colour matrix: red and blue swapped, 64 added to green, alpha halved:
  //    red (straight 0, 64, 255 at alpha 128) over grey.
  //  convolution: a 3 x 3 matrix with 1 left of the centre moves the square
  //    a pixel right; the centre alone with bias -128 and alpha kept gives
  //    127 grey inside, nothing outside.
  const std::vector<swfw::Stop> glowStops = {Stop(0, 0, 0), Stop(85, kBlue), Stop(170, kRed), Stop(255, kGreen)};
  const std::vector<swfw::Stop> bevelStops = {Stop(0, kRed), Stop(128, 0, 0), Stop(255, kBlue)};
  const swfw::Color red = swfw::Rgb(kRed), blue = swfw::Rgb(kBlue);
  using P = swfw::FilterPlace;
  std::vector<float> shift(9, 0.f), centre(9, 0.f);
  shift[3] = 1;
  centre[4] = 1;
  // (0, 64, 255) at alpha 128 is (0, 32, 128) premultiplied; grey adds 128 * 127 / 255 = 64.
  const uint32_t halfMatrix = 0x40 << 16 | (32 + 64) << 8 | (128 + 64);
  struct {
    const char* what;
    uint32_t square;
    swfw::FilterList filters;
    std::vector<std::pair<int, uint32_t>> at;  // column, colour
  } cases[] = {
      {"bevel inner", kWhite, swfw::FilterList().Bevel(blue, red, Look(P::kInner, 0, 2)),
       {{8, kGrey}, {9, kGrey}, {10, kRed}, {11, kRed}, {12, kWhite}, {17, kWhite}, {18, kBlue}, {19, kBlue}, {20, kGrey}}},
      {"bevel outer", kWhite, swfw::FilterList().Bevel(blue, red, Look(P::kOuter, 0, 2)),
       {{7, kGrey}, {8, kRed}, {9, kRed}, {10, kWhite}, {19, kWhite}, {20, kBlue}, {21, kBlue}, {22, kGrey}}},
      {"bevel full", kWhite, swfw::FilterList().Bevel(blue, red, Look(P::kFull, 0, 2)),
       {{7, kGrey}, {8, kRed}, {11, kRed}, {12, kWhite}, {18, kBlue}, {21, kBlue}, {22, kGrey}}},
      {"bevel inner knockout", kWhite, swfw::FilterList().Bevel(blue, red, Look(P::kInner, 0, 2, true)),
       {{9, kGrey}, {10, kRed}, {15, kGrey}, {19, kBlue}}},
      {"gradient glow outer", kWhite, swfw::FilterList().GradientGlow(glowStops, Look(P::kOuter, 3, 0)),
       {{7, kGrey}, {8, kGrey}, {9, kBlue}, {10, kWhite}, {15, kWhite}, {20, kBlue}, {21, kGrey}}},
      {"gradient glow offset", kWhite, swfw::FilterList().GradientGlow(glowStops, Look(P::kOuter, 3, 2)),
       {{9, kGrey}, {10, kWhite}, {19, kWhite}, {20, kGreen}, {21, kRed}, {22, kBlue}, {23, kGrey}}},
      {"gradient glow inner", kWhite, swfw::FilterList().GradientGlow(glowStops, Look(P::kInner, 3, 0)),
       {{9, kGrey}, {10, kBlue}, {11, kWhite}, {18, kWhite}, {19, kBlue}, {20, kGrey}}},
      {"gradient glow knockout", kWhite, swfw::FilterList().GradientGlow(glowStops, Look(P::kOuter, 3, 0, true)),
       {{9, kBlue}, {10, kGrey}, {15, kGrey}, {20, kBlue}}},
      {"gradient bevel inner", kWhite, swfw::FilterList().GradientBevel(bevelStops, Look(P::kInner, 0, 2)),
       {{9, kGrey}, {10, kRed}, {11, kRed}, {12, kWhite}, {18, kBlue}, {19, kBlue}, {20, kGrey}}},
      {"gradient bevel full", kWhite, swfw::FilterList().GradientBevel(bevelStops, Look(P::kFull, 0, 2)),
       {{7, kGrey}, {8, kRed}, {10, kRed}, {12, kWhite}, {19, kBlue}, {21, kBlue}, {22, kGrey}}},
      {"colour matrix", kRed,
       swfw::FilterList().ColorMatrix({0, 0, 1, 0, 0, 0, 1, 0, 0, 64, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0}),
       {{9, kGrey}, {10, halfMatrix}, {19, halfMatrix}, {20, kGrey}}},
      {"convolution shift", kWhite,
       swfw::FilterList().Convolution(3, 3, shift, 1, 0, swfw::Rgb(0, 0), true, false),
       {{10, kGrey}, {11, kWhite}, {20, kWhite}, {21, kGrey}}},
      {"convolution bias, alpha kept", kWhite,
       swfw::FilterList().Convolution(3, 3, centre, 1, -128, swfw::Rgb(kRed), false, true),
       {{9, kGrey}, {10, 0x7F7F7F}, {19, 0x7F7F7F}, {20, kGrey}}},
  };
  for (auto& c : cases) {
    swfw::Tags t;
    t.Background(swfw::Rgb(kGrey));
    t.Shape(1, Rect(200, 200, 400, 400, c.square));
    swfw::PlaceOptions o;
    o.character = 1;
    swfw::Matrix id;
    o.matrix = &id;
    o.filters = c.filters.Bytes();
    t.PlaceWith(1, o);
    t.ShowFrame();
    player::Movie movie;
    std::vector<uint32_t> px = FirstFrame(t, 32, 32, &movie);
    for (const auto& a : c.at) {
      uint32_t got = px[15 * 32 + static_cast<size_t>(a.first)];
      for (int shiftBits : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>(got >> shiftBits & 255), static_cast<int>(a.second >> shiftBits & 255), 1)
            << c.what << " at x " << a.first << ": 0x" << std::hex << got;
    }
    // Each names itself as drawn; nothing is left as not drawn.
    for (const player::Note& n : movie.Notes()) EXPECT_NE(n.level, player::Note::kPartial) << c.what << ": " << n.text;
  }
}

TEST(PlayerNineSlice, CornersKeepTheirSizeEdgesStretchOneWay) {
  // Sprite 2 holds a red 20-pixel square (0..20), a blue corner (0..4), a
  // green corner (16..20) and a yellow bar on the top edge (x 8..12, y
  // 0..2); its grid's centre is 5..15. Placed at (10, 10) scaled 3 x, the
  // box is 10..70. The corners keep their size: blue 10..14, green 66..70.
  // The centre piece takes 60 - 5 - 5 = 50 pixels for 10: x' = 5 + (x - 5) * 5,
  // so the bar spans 30..50 across and stays 10..12 down.
  struct Probe {
    int x, y;
    uint32_t sliced, unsliced;  // unsliced: blue 10..22, green 58..70, bar 34..46 x 10..16
  } probes[] = {
      {11, 11, kBlue, kBlue},   {13, 13, kBlue, kBlue},     {15, 15, kRed, kBlue},     {20, 20, kRed, kBlue},
      {68, 68, kGreen, kGreen}, {64, 64, kRed, kGreen},     {67, 60, kRed, kGreen},    {40, 40, kRed, kRed},
      {32, 11, kYellow, kRed},  {40, 11, kYellow, kYellow}, {40, 14, kRed, kYellow},   {49, 11, kYellow, kRed},
      {72, 40, kGrey, kGrey},   {8, 40, kGrey, kGrey},
  };
  // Slicing applies to a scale alone: a skew (here too small to move a
  // probe's colour) turns it off, as a rotation does.
  swfw::Matrix scaled = swfw::Scale(3, 3, 200, 200), skewed = scaled;
  skewed.c = 0.001;
  for (int variant = 0; variant < 3; ++variant) {
    swfw::Tags inner;
    inner.Place(1, 1, swfw::Matrix());
    inner.Place(2, 3, swfw::Matrix());
    inner.Place(3, 4, swfw::Matrix());
    inner.Place(4, 5, swfw::Matrix());
    inner.ShowFrame();
    swfw::Tags t;
    t.Background(swfw::Rgb(kGrey));
    t.Shape(1, Rect(0, 0, 400, 400, kRed));
    t.Shape(3, Rect(0, 0, 80, 80, kBlue));
    t.Shape(4, Rect(320, 320, 400, 400, kGreen));
    t.Shape(5, Rect(160, 0, 240, 40, kYellow));
    t.Sprite(2, inner);
    if (variant != 2) t.Raw(78, swfw::ScalingGrid(2, 100, 100, 300, 300));
    t.Place(1, 2, variant == 1 ? skewed : scaled);
    t.ShowFrame();
    player::Movie movie;
    std::vector<uint32_t> px = FirstFrame(t, 80, 80, &movie);
    const bool sliced = variant == 0;
    for (const Probe& p : probes)
      EXPECT_EQ(px[static_cast<size_t>(p.y) * 80 + p.x], sliced ? p.sliced : p.unsliced)
          << (variant == 0 ? "sliced" : variant == 1 ? "skewed" : "no grid") << " at " << p.x << ", " << p.y;
    for (const player::Note& n : movie.Notes()) EXPECT_NE(n.level, player::Note::kPartial) << n.text;
  }
}

TEST(PlayerNineSlice, StrokesKeepTheirWidthInSpritesAndButtons) {
  // A square outline (0..400 twips, 40 wide; the shape's box, -21..421,
  // holds half the width and a twip) with the grid's centre at 5..15,
  // scaled 3 x at (10, 10). Sliced, the sides keep their width and move
  // with the box's sides: the left to 0 - 2 * 21 twips, at 7.9 (6.9..8.9),
  // the right to 400 + 2 * 21, at 72.1 (71.1..73.1). Unsliced the width is
  // 6: 7..13 and 67..73.
  struct Probe {
    int x, y;
    bool sliced, unsliced;  // stroke there?
  } probes[] = {
      {7, 40, true, true},    {11, 40, false, true}, {14, 40, false, false}, {72, 40, true, true},
      {68, 40, false, true},  {40, 7, true, true},   {40, 11, false, true},  {40, 72, true, true},
      {40, 68, false, true},  {5, 40, false, false}, {74, 40, false, false},
  };
  enum { kSprite, kButton, kNoGrid };
  for (int variant : {kSprite, kButton, kNoGrid}) {
    swfw::ShapeBuilder outline(3);
    outline.Rectangle(0, 0, 400, 400, 0, outline.Line(40, swfw::Rgb(kBlue)));
    swfw::Tags t;
    t.Background(swfw::Rgb(kWhite));
    t.Shape(1, outline);
    if (variant == kButton) {
      swfw::ButtonRecordDef up;
      up.states = 1 | 8;
      up.character = 1;
      t.Button(2, {up});
    } else {
      swfw::Tags inner;
      inner.Place(1, 1, swfw::Matrix());
      inner.ShowFrame();
      t.Sprite(2, inner);
    }
    if (variant != kNoGrid) t.Raw(78, swfw::ScalingGrid(2, 100, 100, 300, 300));
    t.Place(1, 2, swfw::Scale(3, 3, 200, 200));
    t.ShowFrame();
    player::Movie movie;
    std::vector<uint32_t> px = FirstFrame(t, 80, 80, &movie);
    for (const Probe& p : probes) {
      bool want = variant == kNoGrid ? p.unsliced : p.sliced;
      EXPECT_EQ(px[static_cast<size_t>(p.y) * 80 + p.x], want ? kBlue : kWhite)
          << (variant == kSprite ? "sprite" : variant == kButton ? "button" : "no grid") << " at " << p.x << ", "
          << p.y;
    }
  }
}
