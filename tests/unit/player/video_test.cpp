// Embedded video at pixels: Screen Video frames from known blocks, Sorenson
// H.263 frames built macroblock by macroblock (DC-only blocks are flat at
// their DC; one AC coefficient follows the inverse DCT's cosine; vectors
// move the reference's pixels), decoded directly and through the player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "player.h"
#include "sorenson.h"
#include "swf_writer.h"
#include "video.h"
#include "video_writer.h"

namespace {

namespace video = player::video;
using swfw::SorensonFrame;

int Ch(uint32_t px, int shift) { return static_cast<int>(px >> shift & 255); }

// Studio-range grey: 16 is black, 235 white.
uint32_t Grey(int y) { return video::YuvToRgb(y, 128, 128); }

uint32_t At(const video::Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; }

// An intra picture of flat macroblocks: each its four luma DCs, then Cb, Cr.
std::vector<uint8_t> FlatIntra(int w, int h, const std::vector<std::vector<int>>& mbs, int version = 1) {
  SorensonFrame f(w, h, SorensonFrame::kIntra, 4, version);
  for (const std::vector<int>& dc : mbs) f.Intra(dc.data());
  return f.Bytes();
}

bool Decode(video::Decoder* d, const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
  const char* w = "";
  bool ok = d->Decode(bytes.data(), bytes.size(), &w);
  if (why) *why = w;
  return ok;
}

}  // namespace

TEST(VideoColour, StudioRangeYuvToRgb) {
  // BT.601: R = 1.164 (Y - 16) + 1.596 (Cr - 128), G = 1.164 (Y - 16) -
  // 0.391 (Cb - 128) - 0.813 (Cr - 128), B = 1.164 (Y - 16) + 2.018 (Cb - 128),
  // worked out for the primaries' usual codes.
  struct {
    int y, cb, cr, r, g, b;
  } cases[] = {
      {16, 128, 128, 0, 0, 0},     {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
      {81, 90, 240, 254, 0, 0},    {145, 54, 34, 0, 255, 1},       {41, 240, 110, 0, 0, 255},
      {0, 0, 0, 0, 135, 0},        {255, 255, 255, 255, 125, 255},
  };
  for (const auto& c : cases) {
    uint32_t px = video::YuvToRgb(c.y, c.cb, c.cr);
    EXPECT_EQ(px >> 24, 255u);
    EXPECT_NEAR(Ch(px, 16), c.r, 1) << c.y << "," << c.cb << "," << c.cr;
    EXPECT_NEAR(Ch(px, 8), c.g, 1) << c.y << "," << c.cb << "," << c.cr;
    EXPECT_NEAR(Ch(px, 0), c.b, 1) << c.y << "," << c.cb << "," << c.cr;
  }
}

TEST(SorensonCodes, TablesArePrefixFreeAndHoldTheStandardsCodes) {
  struct {
    const char* name;
    video::CodeTable table;
    int count;
  } tables[] = {{"MCBPC intra", video::McbpcIntraCodes(), 9},
                {"MCBPC inter", video::McbpcInterCodes(), 21},
                {"CBPY", video::CbpyCodes(), 16},
                {"MVD", video::MvdCodes(), 33},
                {"TCOEF", video::TcoefCodes(), 103}};
  auto digits = [](uint16_t c) {
    std::string s;
    for (int i = (c >> 12) - 1; i >= 0; --i) s += ((c & 0xFFF) >> i & 1) ? '1' : '0';
    return s;
  };
  for (const auto& t : tables) {
    ASSERT_EQ(t.table.count, t.count) << t.name;
    for (int i = 0; i < t.count; ++i)
      for (int j = 0; j < t.count; ++j) {
        if (i == j) continue;
        std::string a = digits(t.table.codes[i]), b = digits(t.table.codes[j]);
        EXPECT_NE(b.compare(0, a.size(), a), 0) << t.name << ": " << a << " (" << i << ") begins " << b << " (" << j << ")";
      }
  }
  // Spot checks against the published tables: the first and last events of
  // each half of TCOEF, the escape, the longest vector difference.
  EXPECT_EQ(digits(video::TcoefCodes().codes[0]), "10");                // last 0, run 0, level 1
  EXPECT_EQ(digits(video::TcoefCodes().codes[57]), "000001010111");     // last 0, run 26
  EXPECT_EQ(digits(video::TcoefCodes().codes[58]), "0111");             // last 1, run 0, level 1
  EXPECT_EQ(digits(video::TcoefCodes().codes[101]), "000001011111");    // last 1, run 40
  EXPECT_EQ(digits(video::TcoefCodes().codes[102]), "0000011");         // escape
  EXPECT_EQ(digits(video::MvdCodes().codes[32]), "000000000010");
  EXPECT_EQ(digits(video::McbpcInterCodes().codes[20]), "000000001");   // stuffing
}

TEST(Sorenson, IntraMacroblocksAreFlatAtTheirDc) {
  // Macroblock 0: luma blocks of 40, 80, 120, 160 (top left, top right,
  // bottom left, bottom right), neutral chroma (Cb as 255, the code of
  // 1024 / 8 = 128); macroblock 1: Y 81, Cb 90, Cr 240, a red.
  for (int version = 0; version < 2; ++version) {
    video::Decoder d(video::kSorenson);
    std::string why;
    ASSERT_TRUE(Decode(&d, FlatIntra(32, 16, {{40, 80, 120, 160, 255, 128}, {81, 81, 81, 81, 90, 240}}, version), &why)) << why;
    const video::Picture& p = d.picture();
    ASSERT_EQ(p.width, 32);
    ASSERT_EQ(p.height, 16);
    struct {
      int x, y;
      uint32_t want;
    } at[] = {{0, 0, Grey(40)},   {7, 7, Grey(40)},   {8, 0, Grey(80)},  {15, 7, Grey(80)},
              {0, 8, Grey(120)},  {7, 15, Grey(120)}, {8, 8, Grey(160)}, {15, 15, Grey(160)},
              {16, 0, video::YuvToRgb(81, 90, 240)}, {31, 15, video::YuvToRgb(81, 90, 240)}};
    for (const auto& a : at) EXPECT_EQ(At(p, a.x, a.y), a.want) << a.x << "," << a.y << " version " << version;
    EXPECT_GE(Ch(At(p, 20, 4), 16), 250);  // the red is red: Cb and Cr in their places
  }
  // A picture size that is not a multiple of 16 is cut from whole macroblocks.
  video::Decoder d(video::kSorenson);
  ASSERT_TRUE(Decode(&d, FlatIntra(20, 10, {{235, 235, 235, 235, 255, 255}, {16, 16, 16, 16, 255, 255}})));
  EXPECT_EQ(d.picture().width, 20);
  EXPECT_EQ(d.picture().height, 10);
  EXPECT_EQ(At(d.picture(), 15, 9), 0xFFFFFFFFu);
  EXPECT_EQ(At(d.picture(), 16, 0), 0xFF000000u);
}

TEST(Sorenson, OneAcCoefficientFollowsTheCosine) {
  // Block 0 at DC 128 with one coefficient, quantizer 4: level 5 is
  // 4 (2 * 5 + 1) - 1 = 43 (an even quantizer takes one off), level -1 is
  // -11. The inverse DCT adds 43 / (4 sqrt 2) cos((2x + 1) pi / 16) along
  // the coefficient's axis and nothing along the other. Level 5 at run 0
  // goes through the escape (with an 8-bit level in version 0, 7-bit in 1);
  // -1 as the last event of run 0 has a code of its own.
  struct {
    int version, index, level;
    int row[8];  // luma along the coefficient's axis
  } cases[] = {
      {0, 1, 5, {135, 134, 132, 129, 127, 124, 122, 121}},
      {1, 1, 5, {135, 134, 132, 129, 127, 124, 122, 121}},
      {1, 2, 5, {135, 134, 132, 129, 127, 124, 122, 121}},
      {1, 1, -1, {126, 126, 127, 128, 128, 129, 130, 130}},
  };
  for (const auto& c : cases) {
    SorensonFrame f(16, 16, SorensonFrame::kIntra, 4, c.version);
    const int dc[6] = {128, 128, 128, 128, 255, 255};
    f.Intra(dc, 0, {{c.index, c.level}});
    video::Decoder d(video::kSorenson);
    std::string why;
    ASSERT_TRUE(Decode(&d, f.Bytes(), &why)) << why;
    // Index 1 is the first horizontal frequency, index 2 the first vertical.
    bool across = c.index == 1;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; j += 7) {
        int x = across ? i : j, y = across ? j : i;
        EXPECT_EQ(At(d.picture(), x, y), Grey(c.row[i])) << "index " << c.index << " level " << c.level << " at " << x << "," << y;
      }
    EXPECT_EQ(At(d.picture(), 8, 0), Grey(128));  // the other blocks stay flat
  }
}

namespace {

// 32 x 32: macroblock 0 white, the others black.
std::vector<uint8_t> WhiteCorner() {
  return FlatIntra(32, 32, {{235, 235, 235, 235, 255, 255}, {16, 16, 16, 16, 255, 255},
                            {16, 16, 16, 16, 255, 255}, {16, 16, 16, 16, 255, 255}});
}

}  // namespace

TEST(Sorenson, InterFramesMoveTheReferenceByTheirVectors) {
  // Macroblock (1, 0) takes the white corner from 16 pixels to its left
  // (-32 half pixels; its prediction is 0 at the top edge). (0, 1) moves by
  // (4, -8) pixels: white where x + 4 < 16 and y - 8 < 16. Its neighbours'
  // median is 0 (left outside, above not coded, above right -32 in x only).
  // (1, 1) moves by half a pixel up and left (prediction: the median of 8,
  // -32 and 0 is 0 in x, of -16, 0, 0 is 0 in y): its corner pixel is the
  // mean of one white and three black, (235 + 3 * 16 + 2) / 4 = 71.
  video::Decoder d(video::kSorenson);
  ASSERT_TRUE(Decode(&d, WhiteCorner()));
  SorensonFrame p(32, 32, SorensonFrame::kInter, 4);
  p.Skip();
  p.Inter(-32, 0);
  p.Inter(8, -16);
  p.Inter(-1, -1);
  std::string why;
  ASSERT_TRUE(Decode(&d, p.Bytes(), &why)) << why;
  const uint32_t white = Grey(235), black = Grey(16);
  struct {
    int x, y;
    uint32_t want;
  } at[] = {{0, 0, white},   {15, 15, white},  {16, 0, white},  {31, 15, white}, {0, 16, white},
            {11, 23, white}, {12, 16, black},  {11, 24, black}, {15, 31, black}, {16, 16, Grey(71)},
            {17, 16, black}, {16, 17, black},  {31, 31, black}};
  for (const auto& a : at) EXPECT_EQ(At(d.picture(), a.x, a.y), a.want) << a.x << "," << a.y;
}

TEST(Sorenson, HalfPixelsRoundAndVectorsWrap) {
  // One macroblock moved over a corner that is white with Cb 240 (the
  // rest black, neutral); the others not coded, so every prediction is 0.
  // Half a pixel between white and black is (235 + 16 + 1) / 2 = 126. A
  // luma vector of -15.5 pixels is -7.75 in chroma, rounded to -7.5: chroma
  // pixel 15 is then the mean of 240 and 128, 184. A difference of +16
  // pixels is past the range and wraps to -16.
  std::vector<uint8_t> corner = FlatIntra(32, 32, {{235, 235, 235, 235, 240, 255}, {16, 16, 16, 16, 255, 255},
                                                   {16, 16, 16, 16, 255, 255}, {16, 16, 16, 16, 255, 255}});
  struct {
    int mb, mvdX, mvdY;
    struct {
      int x, y;
      uint32_t want;
    } at[3];
  } cases[] = {
      {1, -31, 0, {{16, 0, video::YuvToRgb(235, 240, 128)}, {30, 5, video::YuvToRgb(235, 184, 128)},
                   {31, 5, video::YuvToRgb(126, 184, 128)}}},
      {2, 0, -31, {{0, 16, video::YuvToRgb(235, 240, 128)}, {5, 30, video::YuvToRgb(235, 184, 128)},
                   {5, 31, video::YuvToRgb(126, 184, 128)}}},
      {1, 32, 0, {{16, 0, video::YuvToRgb(235, 240, 128)}, {31, 15, video::YuvToRgb(235, 240, 128)},
                  {31, 16, Grey(16)}}},
  };
  for (const auto& c : cases) {
    video::Decoder d(video::kSorenson);
    ASSERT_TRUE(Decode(&d, corner));
    SorensonFrame p(32, 32, SorensonFrame::kInter, 4);
    for (int mb = 0; mb < 4; ++mb)
      if (mb == c.mb)
        p.Inter(c.mvdX, c.mvdY);
      else
        p.Skip();
    std::string why;
    ASSERT_TRUE(Decode(&d, p.Bytes(), &why)) << why;
    for (const auto& a : c.at)
      EXPECT_EQ(At(d.picture(), a.x, a.y), a.want) << "macroblock " << c.mb << " moved " << c.mvdX << "," << c.mvdY
                                                    << ": " << a.x << "," << a.y;
  }
}

TEST(Sorenson, FourVectorsInAMacroblock) {
  // Macroblock (1, 0) over the white corner with Cb 240, its blocks moved
  // by (-32, 0), (0, 0), (-16, 0), (-32, 0) half pixels, written as differences
  // from their predictions: block 0 from 0; block 1 from block 0 (on the
  // top row all three candidates are the left one); block 2 from the median
  // of the left macroblock (0), block 0 above and block 1 (0); block 3 from
  // the median of block 2, block 1 above and block 0 (-16). Luma: blocks 0,
  // 2 and 3 show white, block 1 stays black. Chroma moves by the four's sum
  // (-80) / 8 = -10 half pixels: chroma pixel 12 takes 7 (Cb 240), 13 takes
  // 8 (128).
  std::vector<uint8_t> corner = FlatIntra(32, 32, {{235, 235, 235, 235, 240, 255}, {16, 16, 16, 16, 255, 255},
                                                   {16, 16, 16, 16, 255, 255}, {16, 16, 16, 16, 255, 255}});
  video::Decoder d(video::kSorenson);
  ASSERT_TRUE(Decode(&d, corner));
  SorensonFrame p(32, 32, SorensonFrame::kInter, 4);
  p.Skip();
  const int mvd[8] = {-32, 0, 32, 0, -16, 0, -16, 0};
  p.Inter4(mvd);
  p.Skip();
  p.Skip();
  std::string why;
  ASSERT_TRUE(Decode(&d, p.Bytes(), &why)) << why;
  struct {
    int x, y;
    uint32_t want;
  } at[] = {{16, 0, video::YuvToRgb(235, 240, 128)}, {24, 0, video::YuvToRgb(16, 240, 128)},
            {26, 0, Grey(16)},                       {16, 8, video::YuvToRgb(235, 240, 128)},
            {24, 8, video::YuvToRgb(235, 240, 128)}, {31, 15, Grey(235)}};
  for (const auto& a : at) EXPECT_EQ(At(d.picture(), a.x, a.y), a.want) << a.x << "," << a.y;
}

TEST(Sorenson, DisposableFramesAreShownButNotBuiltOn) {
  video::Decoder d(video::kSorenson);
  ASSERT_TRUE(Decode(&d, WhiteCorner()));
  // Disposable: macroblock 0 takes its pixels from 8 to the right, so its
  // right half turns black.
  SorensonFrame disposable(32, 32, SorensonFrame::kDisposable, 4);
  disposable.Inter(16, 0);
  for (int i = 0; i < 3; ++i) disposable.Skip();
  ASSERT_TRUE(Decode(&d, disposable.Bytes()));
  EXPECT_EQ(At(d.picture(), 4, 4), Grey(235));
  EXPECT_EQ(At(d.picture(), 12, 4), Grey(16));
  EXPECT_EQ(video::KindOf(video::kSorenson, disposable.Bytes().data(), disposable.Bytes().size()), video::kDisposableFrame);
  // The next inter frame copies its reference: the intra frame, whole.
  SorensonFrame still(32, 32, SorensonFrame::kInter, 4);
  for (int i = 0; i < 4; ++i) still.Skip();
  ASSERT_TRUE(Decode(&d, still.Bytes()));
  EXPECT_EQ(At(d.picture(), 12, 4), Grey(235));
}

TEST(VideoLimits, DamagedFramesAreRefusedAndThePictureStays) {
  std::vector<uint8_t> good = WhiteCorner();
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  SorensonFrame huge(4000, 16, SorensonFrame::kIntra, 4);
  SorensonFrame resized(16, 16, SorensonFrame::kInter, 4);
  resized.Skip();
  SorensonFrame zeroQuant(16, 16, SorensonFrame::kIntra, 0);
  std::vector<uint8_t> reservedSize = good;
  reservedSize[3] |= 0x03;  // picture size 111: bits 30-32 of the header
  reservedSize[4] |= 0x80;
  std::vector<uint8_t> badAc = FlatIntra(16, 16, {{128, 128, 128, 128, 255, 255}});
  {
    // A block whose coefficients run past index 63: escape, run 63, then more.
    SorensonFrame f(16, 16, SorensonFrame::kIntra, 4);
    f.Intra(std::vector<int>{128, 128, 128, 128, 255, 255}.data(), 0, {{1, 70}, {63, 1}, {64, 1}});
    badAc = f.Bytes();
  }
  std::vector<uint8_t> screen = swfw::ScreenVideoFrame(16, 16, 16, 16, std::vector<uint32_t>(256, 0xFF0000));
  std::vector<uint8_t> screenCut(screen.begin(), screen.end() - 3);
  std::vector<uint8_t> screenShort = screen;
  screenShort[1] = 15;  // 15 x 16 pixels wanted: the block expands to a column too many
  std::vector<uint8_t> screenHuge = screen;
  screenHuge[0] = 0x0F, screenHuge[1] = 0xFF;  // 4095 wide
  std::vector<uint8_t> screenEmpty = {0, 0, 0, 0};
  struct {
    const char* name;
    int codec;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"no start code", video::kSorenson, {0x12, 0x34, 0x56, 0x78, 0x9A}, "no picture start code"},
      {"cut short", video::kSorenson, cut, "the picture is cut short"},
      {"too large", video::kSorenson, huge.Bytes(), "the picture is larger than the limit"},
      {"inter frame of another size", video::kSorenson, resized.Bytes(), "an inter frame without the frame it builds on"},
      {"quantizer 0", video::kSorenson, zeroQuant.Bytes(), "a quantizer of 0"},
      {"reserved size", video::kSorenson, reservedSize, "a reserved picture size"},
      {"coefficients past the block", video::kSorenson, badAc, "damaged transform coefficients"},
      {"screen block cut", video::kScreen, screenCut, "a block runs past the end of the frame"},
      {"screen block short", video::kScreen, screenShort, "a block does not expand to its pixels"},
      {"screen too large", video::kScreen, screenHuge, "the picture is larger than the limit"},
      {"screen of no size", video::kScreen, screenEmpty, "the frame header is damaged"},
      {"screen with no blocks", video::kScreen, {0x00, 0x10, 0x00, 0x10}, "the frame is cut short"},
  };
  for (const auto& c : cases) {
    video::Decoder d(c.codec);
    // A good frame first: a refused one leaves its picture.
    const std::vector<uint8_t>& first = c.codec == video::kSorenson ? good : screen;
    ASSERT_TRUE(Decode(&d, first)) << c.name;
    video::Picture before = d.picture();
    std::string why;
    EXPECT_FALSE(Decode(&d, c.bytes, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_EQ(d.picture().pixels, before.pixels) << c.name;
  }
  // Nothing to build on at all.
  video::Decoder fresh(video::kSorenson);
  SorensonFrame p(32, 32, SorensonFrame::kInter, 4);
  for (int i = 0; i < 4; ++i) p.Skip();
  std::string why;
  EXPECT_FALSE(Decode(&fresh, p.Bytes(), &why));
  EXPECT_EQ(why, "an inter frame without the frame it builds on");
  EXPECT_EQ(fresh.picture().width, 0);
  // A key frame of a new size that breaks off leaves nothing to build on:
  // an inter frame of that size is refused (it once read the older, smaller
  // reference past its end).
  video::Decoder resizing(video::kSorenson);
  ASSERT_TRUE(Decode(&resizing, FlatIntra(16, 16, {{100, 100, 100, 100, 255, 255}})));
  std::vector<uint8_t> bigger = WhiteCorner();
  bigger.resize(bigger.size() - 4);
  EXPECT_FALSE(Decode(&resizing, bigger));
  SorensonFrame pan(32, 32, SorensonFrame::kInter, 4);
  for (int i = 0; i < 4; ++i) pan.Inter(-8, -8);
  EXPECT_FALSE(Decode(&resizing, pan.Bytes(), &why));
  EXPECT_EQ(why, "an inter frame without the frame it builds on");
  EXPECT_EQ(resizing.picture().width, 16);
  // The other codecs are named, never decoded.
  video::Decoder vp6(video::kVp6);
  EXPECT_FALSE(Decode(&vp6, good, &why));
  EXPECT_EQ(why, "the codec is not decoded");
}

TEST(ScreenVideo, KeyAndInterFramesFromBlocks) {
  // 40 x 20 in blocks of 16: three columns (16, 16, 8 wide) and two rows,
  // the bottom one 16 tall (y 4..19) and the top one 4 (y 0..3).
  const int w = 40, h = 20;
  const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  auto blockOf = [](int x, int y) { return (y >= 4 ? 0 : 3) + x / 16; };
  std::vector<uint32_t> rgb(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb[static_cast<size_t>(y) * w + x] = colours[blockOf(x, y)];
  video::Decoder d(video::kScreen);
  std::vector<uint8_t> key = swfw::ScreenVideoFrame(w, h, 16, 16, rgb);
  EXPECT_EQ(video::KindOf(video::kScreen, key.data(), key.size()), video::kKeyFrame);
  std::string why;
  ASSERT_TRUE(Decode(&d, key, &why)) << why;
  ASSERT_EQ(d.picture().width, w);
  ASSERT_EQ(d.picture().height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(At(d.picture(), x, y), 0xFF000000u | colours[blockOf(x, y)]) << x << "," << y;
  // Only the bottom middle block is sent again, white with one black pixel
  // at its top left; the rest are kept.
  for (int y = 4; y < 20; ++y)
    for (int x = 16; x < 32; ++x) rgb[static_cast<size_t>(y) * w + x] = 0xFFFFFF;
  rgb[4 * w + 16] = 0;
  std::vector<bool> keep = {true, false, true, true, true, true};
  std::vector<uint8_t> inter = swfw::ScreenVideoFrame(w, h, 16, 16, rgb, keep);
  EXPECT_EQ(video::KindOf(video::kScreen, inter.data(), inter.size()), video::kInterFrame);
  ASSERT_TRUE(Decode(&d, inter, &why)) << why;
  EXPECT_EQ(At(d.picture(), 16, 4), 0xFF000000u);
  EXPECT_EQ(At(d.picture(), 31, 19), 0xFFFFFFFFu);
  EXPECT_EQ(At(d.picture(), 15, 19), 0xFFFF0000u);
  EXPECT_EQ(At(d.picture(), 39, 0), 0xFFFF00FFu);
  EXPECT_EQ(At(d.picture(), 20, 3), 0xFF00FFFFu);
}

namespace {

const uint32_t kStage = 0x102030;

// A stage of 100 x 100 with video 1 (codec, its declared rectangle) at
// (10, 20) pixels; frame n of the movie holds video frame n - 1 and shows
// the frame numbers of `ratios`.
struct VideoMovie {
  player::Movie movie;
  VideoMovie(int codec, int w, int h, bool smoothing, const std::vector<std::vector<uint8_t>>& frames,
             const std::vector<int>& ratios) {
    swfw::Tags t;
    t.Background(swfw::Rgb(kStage));
    t.Raw(60, swfw::DefineVideoStreamBody(1, static_cast<uint16_t>(frames.size()), static_cast<uint16_t>(w),
                                          static_cast<uint16_t>(h), smoothing, static_cast<uint8_t>(codec)));
    swfw::Matrix at = swfw::Translate(200, 400);
    for (size_t i = 0; i < ratios.size(); ++i) {
      if (i < frames.size()) t.Raw(61, swfw::VideoFrameBody(1, static_cast<uint16_t>(i), frames[i]));
      swfw::PlaceOptions o;
      o.move = i > 0;
      o.character = i == 0 ? 1 : 0;
      o.matrix = i == 0 ? &at : nullptr;
      o.ratio = ratios[i];
      t.PlaceWith(1, o);
      t.ShowFrame();
    }
    swfw::MovieOptions mo;
    mo.width = 100;
    mo.height = 100;
    std::vector<uint8_t> file = swfw::Finish(t, mo);
    std::string why;
    EXPECT_TRUE(movie.Load(file.data(), file.size(), &why)) << why;
    movie.SetScaleMode(player::kExactFit);
  }
  std::vector<uint32_t> Next() {
    movie.Advance();
    std::vector<uint32_t> px(100 * 100);
    player::Target t;
    t.pixels = px.data();
    t.width = t.height = 100;
    movie.Render(t);
    return px;
  }
};

uint32_t Px(const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * 100 + x] & 0xFFFFFF; }

std::vector<uint32_t> Halves(uint32_t left, uint32_t right) {
  std::vector<uint32_t> rgb(32 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) rgb[static_cast<size_t>(y) * 32 + x] = x < 16 ? left : right;
  return rgb;
}

}  // namespace

TEST(PlayerVideo, TheRatioSelectsTheFrameDrawnScaledIntoItsRectangle) {
  // Frames of 32 x 16 drawn into the stream's 50 x 40 at (10, 20): x 10..59,
  // y 20..59. Frame 0 is red | blue; frame 1 sends only its left blocks,
  // green. The timeline shows frames 0, 1, then 0 again (decoded anew from
  // the key frame), then 5, which does not exist: the last one before it.
  std::vector<std::vector<uint8_t>> frames = {swfw::ScreenVideoFrame(32, 16, 16, 16, Halves(0xFF0000, 0x0000FF)),
                                              swfw::ScreenVideoFrame(32, 16, 16, 16, Halves(0x00FF00, 0), {false, true})};
  VideoMovie m(video::kScreen, 50, 40, false, frames, {0, 1, 0, 5});
  struct {
    uint32_t left, right;
  } shown[] = {{0xFF0000, 0x0000FF}, {0x00FF00, 0x0000FF}, {0xFF0000, 0x0000FF}, {0x00FF00, 0x0000FF}};
  for (const auto& s : shown) {
    std::vector<uint32_t> p = m.Next();
    int f = m.movie.CurrentFrame();
    EXPECT_EQ(Px(p, 10, 20), s.left) << "frame " << f;
    EXPECT_EQ(Px(p, 34, 59), s.left) << "frame " << f;
    EXPECT_EQ(Px(p, 36, 20), s.right) << "frame " << f;
    EXPECT_EQ(Px(p, 59, 59), s.right) << "frame " << f;
    EXPECT_EQ(Px(p, 9, 40), kStage) << "frame " << f;
    EXPECT_EQ(Px(p, 60, 40), kStage) << "frame " << f;
    EXPECT_EQ(Px(p, 30, 19), kStage) << "frame " << f;
    EXPECT_EQ(Px(p, 30, 60), kStage) << "frame " << f;
  }
}

TEST(PlayerVideo, SmoothingAsTheStreamAsks) {
  // The red | blue edge lies at x = 10 + 16 * 50 / 32 = 35. Pixel 34's
  // centre falls in video pixel 15.68: unsmoothed it is that pixel's red,
  // smoothed it is a mix of red and blue.
  std::vector<std::vector<uint8_t>> frames = {swfw::ScreenVideoFrame(32, 16, 16, 16, Halves(0xFF0000, 0x0000FF))};
  for (bool smoothing : {false, true}) {
    VideoMovie m(video::kScreen, 50, 40, smoothing, frames, {0});
    uint32_t px = Px(m.Next(), 34, 40);
    if (smoothing) {
      EXPECT_GT(Ch(px, 0), 40) << std::hex << px;
      EXPECT_GT(Ch(px, 16), 40) << std::hex << px;
    } else {
      EXPECT_EQ(px, 0xFF0000u);
    }
  }
}

TEST(PlayerVideo, SorensonFramesFollowTheTimeline) {
  // Frame 0 the white corner, 1 disposable (the corner's right half black),
  // 2 an inter frame copying its reference. Shown: 0, then 2 (the
  // disposable frame between is passed by: the corner is whole), then 1
  // (back to the key frame, then the disposable one), then 0.
  SorensonFrame disposable(32, 32, SorensonFrame::kDisposable, 4);
  disposable.Inter(16, 0);
  for (int i = 0; i < 3; ++i) disposable.Skip();
  SorensonFrame still(32, 32, SorensonFrame::kInter, 4);
  for (int i = 0; i < 4; ++i) still.Skip();
  std::vector<std::vector<uint8_t>> frames = {WhiteCorner(), disposable.Bytes(), still.Bytes()};
  // Drawn 1:1 into 32 x 32 at (10, 20); the corner's right half is x 18..25.
  VideoMovie m(video::kSorenson, 32, 32, false, frames, {0, 2, 1, 0});
  const uint32_t white = Grey(235) & 0xFFFFFF, black = Grey(16) & 0xFFFFFF;
  uint32_t right[] = {white, white, black, white};
  for (uint32_t want : right) {
    std::vector<uint32_t> p = m.Next();
    int f = m.movie.CurrentFrame();
    EXPECT_EQ(Px(p, 12, 24), white) << "frame " << f;
    EXPECT_EQ(Px(p, 22, 24), want) << "frame " << f;
    EXPECT_EQ(Px(p, 30, 24), black) << "frame " << f;
  }
}

TEST(PlayerVideo, DamagedOrMissingFramesNeverStopThePlay) {
  // A stream whose only frame is damaged, and one placed before its first
  // frame: nothing drawn, a note for the damage, the stage as it was.
  std::vector<std::vector<uint8_t>> damaged = {{0x00, 0x00, 0x84, 0x00, 0x01}};
  VideoMovie m(video::kSorenson, 32, 32, false, damaged, {0});
  std::vector<uint32_t> p = m.Next();
  EXPECT_EQ(Px(p, 20, 30), kStage);
  bool noted = false;
  for (const player::Note& n : m.movie.Notes()) noted = noted || n.text.find("video 1: a damaged frame is skipped") == 0;
  EXPECT_TRUE(noted);
  VideoMovie early(video::kScreen, 32, 32, false, {}, {0, 0});
  EXPECT_EQ(Px(early.Next(), 20, 30), kStage);
}
