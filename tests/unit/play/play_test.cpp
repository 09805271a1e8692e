#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "filter_writer.h"
#include "play_args.h"
#include "swf_writer.h"
#include "tag_census.h"

namespace {

using play::Args;

TEST(PlayArgs, SizesFramesAndPatterns) {
  struct {
    const char* text;
    bool ok;
    int a, b;
  } sizes[] = {{"1920x1080", true, 1920, 1080}, {"1x1", true, 1, 1},     {"8192x8192", true, 8192, 8192},
               {"8193x10", false, 0, 0},        {"0x10", false, 0, 0},   {"10x", false, 0, 0},
               {"x10", false, 0, 0},            {"10X10", false, 0, 0},  {"-5x10", false, 0, 0},
               {"10x10x", false, 0, 0}};
  for (auto& c : sizes) {
    int w = 0, h = 0;
    EXPECT_EQ(play::ParseSize(c.text, &w, &h), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(w * 100000 + h, c.a * 100000 + c.b) << c.text;
  }
  struct {
    const char* text;
    bool ok;
    int first, last;
  } frames[] = {{"1", true, 1, 1},   {"30", true, 30, 30}, {"1-30", true, 1, 30}, {"5-5", true, 5, 5},
                {"0", false, 0, 0},  {"6-5", false, 0, 0}, {"1-", false, 0, 0},  {"-3", false, 0, 0},
                {"1-2-3", false, 0, 0}, {"1000001", false, 0, 0}, {"a", false, 0, 0}};
  for (auto& c : frames) {
    int a = 0, b = 0;
    EXPECT_EQ(play::ParseFrames(c.text, &a, &b), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(a * 10000000 + b, c.first * 10000000 + c.last) << c.text;
  }
  struct {
    const char* pattern;
    bool ok, numbered;
    const char* seven;  // expanded with 7
  } patterns[] = {{"frame.png", true, false, "frame.png"},   {"frame%03d.png", true, true, "frame007.png"},
                  {"f%d.png", true, true, "f7.png"},          {"100%%-%2d.png", true, true, "100%- 7.png"},
                  {"%d-%d.png", false, false, nullptr},       {"f%s.png", false, false, nullptr},
                  {"f%.png", false, false, nullptr},          {"f%123d.png", false, false, nullptr}};
  for (auto& c : patterns) {
    bool numbered = false;
    EXPECT_EQ(play::CheckPattern(c.pattern, &numbered), c.ok) << c.pattern;
    if (!c.ok) continue;
    EXPECT_EQ(numbered, c.numbered) << c.pattern;
    EXPECT_EQ(play::ExpandPattern(c.pattern, 7), c.seven) << c.pattern;
  }
}

TEST(PlayArgs, OptionsByNameWithValuesInlineOrNext) {
  const std::vector<play::OptionDef> defs = {{"frames", true}, {"out", true}, {"fast", false}};
  Args a;
  std::string why;
  ASSERT_TRUE(play::ParseArgs({"m.swf", "--frames", "3", "--out=x.png", "--fast"}, defs, &a, &why)) << why;
  EXPECT_EQ(a.positional, std::vector<std::string>{"m.swf"});
  EXPECT_EQ(a.Get("frames"), "3");
  EXPECT_EQ(a.Get("out"), "x.png");
  EXPECT_TRUE(a.Has("fast"));
  struct {
    std::vector<std::string> words;
    const char* why;
  } bad[] = {{{"--size", "1x1"}, "unknown option --size"},
             {{"--frames"}, "--frames needs a value"},
             {{"--fast=1"}, "--fast takes no value"},
             {{"--out", "a", "--out", "b"}, "--out is given twice"}};
  for (auto& c : bad) {
    Args b;
    EXPECT_FALSE(play::ParseArgs(c.words, defs, &b, &why));
    EXPECT_EQ(why, c.why);
  }
}

std::vector<uint8_t> MovieWithSprite(bool compress) {
  swfw::Tags sprite;
  sprite.ShowFrame();
  sprite.ShowFrame();
  swfw::Tags t;
  t.Background(swfw::Rgb(0x102030));
  swfw::ShapeBuilder s;
  s.Rectangle(0, 0, 200, 200, s.SolidFill(swfw::Rgb(0xFF0000)));
  t.Shape(1, s);
  t.Sprite(2, sprite);
  t.Place(1, 1, swfw::Matrix());
  t.Place(2, 2, swfw::Matrix());
  t.ShowFrame();
  swfw::MovieOptions o;
  o.compress = compress;
  o.version = 7;
  return swfw::Finish(t, o);
}

TEST(TagCensus, CountsTagsInsideSpritesInBothKindsOfFile) {
  for (bool compress : {false, true}) {
    std::vector<uint8_t> m = MovieWithSprite(compress);
    play::Census c;
    std::string why;
    ASSERT_TRUE(play::TakeCensus(m.data(), m.size(), &c, &why)) << why;
    EXPECT_EQ(std::string(c.signature), compress ? "CWS" : "FWS");
    EXPECT_EQ(c.version, 7);
    EXPECT_EQ(c.fileSize, m.size());
    EXPECT_EQ(c.tags[1], 3) << "the movie's ShowFrame and the sprite's two";
    EXPECT_EQ(c.tags[39], 1);
    EXPECT_EQ(c.tags[26], 2);
    EXPECT_EQ(c.tags[9], 1);
    EXPECT_FALSE(c.cut);
  }
  EXPECT_STREQ(play::TagName(83), "DefineShape4");
  EXPECT_STREQ(play::TagName(3), "");
}

TEST(TagCensus, CutAndForeignFiles) {
  std::vector<uint8_t> m = MovieWithSprite(false);
  play::Census c;
  std::string why;
  // The last tags cut off: counted up to there, and said.
  std::vector<uint8_t> cut(m.begin(), m.end() - 6);
  ASSERT_TRUE(play::TakeCensus(cut.data(), cut.size(), &c, &why));
  EXPECT_TRUE(c.cut);
  const char* bad[] = {"GIF89a...", "FWX\x06\x10\0\0\0", "FW"};
  for (const char* b : bad) {
    play::Census d;
    EXPECT_FALSE(play::TakeCensus(reinterpret_cast<const uint8_t*>(b), strlen(b) + 1, &d, &why)) << b;
  }
}

// ---- the render command, run as users run it ---------------------------

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mvlf-play-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream f(Path(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Exit code of mvlf-play with args (run in the test's folder).
  int Play(const std::string& args, std::string* err = nullptr) {
    std::string cmd = "cd '" + dir_ + "' && '" MVLF_PLAY_EXE "' " + args + " 2>err.txt >out.txt";
    int rc = std::system(cmd.c_str());
    if (err) {
      std::ifstream f(Path("err.txt"));
      err->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // The picture's size and its pixel at (x, y) as 0xRRGGBB, or -1.
  long Pixel(const std::string& name, int x, int y, int* w = nullptr, int* h = nullptr) {
    int pw, ph, n;
    unsigned char* px = stbi_load(Path(name).c_str(), &pw, &ph, &n, 3);
    if (!px) return -1;
    if (w) *w = pw;
    if (h) *h = ph;
    long v = -1;
    if (x >= 0 && y >= 0 && x < pw && y < ph) {
      const unsigned char* p = px + (static_cast<size_t>(y) * pw + x) * 3;
      v = p[0] << 16 | p[1] << 8 | p[2];
    }
    stbi_image_free(px);
    return v;
  }
  std::string dir_;
};

// Three frames, red, green and blue, each a 400 x 300 rectangle over the stage.
std::vector<uint8_t> ColourFrames() {
  swfw::Tags t;
  t.Background(swfw::Rgb(0x000000));
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    swfw::ShapeBuilder s(1);
    s.Rectangle(0, 0, 400 * 20, 300 * 20, s.SolidFill(swfw::Rgb(colours[i])));
    t.Shape(static_cast<uint16_t>(1 + i), s);
  }
  for (int i = 0; i < 3; ++i) {
    if (i) t.Remove(1);
    t.Place(1, static_cast<uint16_t>(1 + i), swfw::Matrix());
    t.ShowFrame();
  }
  swfw::MovieOptions o;
  o.width = 400;
  o.height = 300;
  return swfw::Finish(t, o);
}

TEST_F(Render, FrameNIsWhatTheStageShowsAfterIt) {
  Write("m.swf", ColourFrames());
  // Frame 1 is the first shown; past the end the movie starts again.
  struct {
    int frame;
    long colour;
  } cases[] = {{1, 0xFF0000}, {2, 0x00FF00}, {3, 0x0000FF}, {4, 0xFF0000}};
  for (auto& c : cases) {
    ASSERT_EQ(Play("render m.swf --frames " + std::to_string(c.frame) + " --out f.png"), 0);
    int w = 0, h = 0;
    EXPECT_EQ(Pixel("f.png", 200, 150, &w, &h), c.colour) << "frame " << c.frame;
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
  }
  // A range writes each frame under its number.
  ASSERT_EQ(Play("render m.swf --frames 2-3 --out 'f%03d.png' --quality low"), 0);
  EXPECT_EQ(Pixel("f001.png", 0, 0), -1) << "frame 1 is not in the range";
  EXPECT_EQ(Pixel("f002.png", 10, 10), 0x00FF00);
  EXPECT_EQ(Pixel("f003.png", 10, 10), 0x0000FF);
}

TEST_F(Render, SizeFitsTheStageKeepingItsProportions) {
  Write("m.swf", ColourFrames());
  // 400 x 300 into 400 x 400: the stage is 400 x 300 in the middle, black above and below.
  ASSERT_EQ(Play("render m.swf --frames 1 --out f.png --size 400x400"), 0);
  int w = 0, h = 0;
  EXPECT_EQ(Pixel("f.png", 200, 200, &w, &h), 0xFF0000);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(Pixel("f.png", 200, 40), 0x000000);
  EXPECT_EQ(Pixel("f.png", 200, 360), 0x000000);
  EXPECT_EQ(Pixel("f.png", 200, 60), 0xFF0000);
  EXPECT_EQ(Pixel("f.png", 200, 339), 0xFF0000);
}

TEST_F(Render, ErrorsNameTheFileAndTheReason) {
  Write("m.swf", ColourFrames());
  Write("bad.swf", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
  struct {
    const char* args;
    int code;
    const char* says;
  } cases[] = {
      {"render missing.swf --frames 1 --out f.png", 1, "mvlf-play: missing.swf: cannot open"},
      {"render bad.swf --frames 1 --out f.png", 1, "mvlf-play: bad.swf: "},
      {"render m.swf --out f.png", 2, "--frames is needed"},
      {"render m.swf --frames 1-3 --out f.png", 2, "--out needs a %d"},
      {"render m.swf --frames 1 --out f.png --quality best", 2, "--quality is low, medium or high"},
      {"render m.swf --frames 1 --out f.png --size 0x5", 2, "--size wants WxH"},
      {"render m.swf --frames 1 --out nodir/f.png", 3, "mvlf-play: nodir/f.png: cannot write"},
      {"paint m.swf", 2, "unknown command paint"},
      {"check bad.swf", 1, "mvlf-play: bad.swf: not an SWF movie"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_EQ(Play(c.args, &err), c.code) << c.args;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << ": " << err;
  }
  EXPECT_EQ(Play("--version"), 0);
  EXPECT_EQ(Play("help render"), 0);
  EXPECT_EQ(Play("check m.swf"), 0);
}

TEST_F(Render, CheckNamesFiltersAndNineSliceAsDrawn) {
  // A sprite with a scaling grid, placed with a bevel and a colour matrix.
  swfw::Tags inner;
  swfw::ShapeBuilder s(3);
  s.Rectangle(0, 0, 400, 400, s.SolidFill(swfw::Rgb(0xFF0000)));
  inner.Place(1, 1, swfw::Matrix());
  inner.ShowFrame();
  swfw::Tags t;
  t.Shape(1, s);
  t.Sprite(2, inner);
  t.Raw(78, swfw::ScalingGrid(2, 100, 100, 300, 300));
  swfw::PlaceOptions o;
  o.character = 2;
  swfw::Matrix scaled = swfw::Scale(2, 2);
  o.matrix = &scaled;
  std::vector<float> identity(20, 0.f);
  identity[0] = identity[6] = identity[12] = identity[18] = 1;
  o.filters = swfw::FilterList().Bevel(swfw::Rgb(0), swfw::Rgb(0xFFFFFF), swfw::FilterLook()).ColorMatrix(identity).Bytes();
  t.PlaceWith(1, o);
  t.ShowFrame();
  swfw::MovieOptions mo;
  mo.width = mo.height = 40;
  Write("fx.swf", swfw::Finish(t, mo));
  EXPECT_EQ(Play("check fx.swf"), 0);
  std::ifstream f(Path("out.txt"));
  std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  for (const char* line : {"fx.swf: info: filter bevel is drawn\n", "fx.swf: info: filter colour matrix is drawn\n",
                           "fx.swf: info: 9-slice scaling is drawn"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
  EXPECT_EQ(out.find("partial"), std::string::npos) << out;
}

TEST_F(Render, CheckNamesVideoItCannotDraw) {
  // A stream of each codec placed on the stage: Sorenson H.263 (2) and
  // Screen Video (3) are drawn; VP6 (4, 5) and Screen Video 2 (6) are named.
  struct {
    uint8_t codec;
    int code;
    const char* line;
  } cases[] = {{2, 0, nullptr},
               {3, 0, nullptr},
               {4, 1, "v.swf: unsupported: video 1: On2 VP6 is not supported: not drawn"},
               {5, 1, "v.swf: unsupported: video 1: On2 VP6 with alpha is not supported: not drawn"},
               {6, 1, "v.swf: unsupported: video 1: Screen Video 2 is not supported: not drawn"}};
  for (const auto& c : cases) {
    swfw::Tags t;
    t.Raw(60, {1, 0, 0, 0, 32, 0, 32, 0, 0, c.codec});
    t.Place(1, 1, swfw::Matrix());
    t.ShowFrame();
    Write("v.swf", swfw::Finish(t, swfw::MovieOptions()));
    EXPECT_EQ(Play("check v.swf"), c.code) << int(c.codec);
    std::ifstream f(Path("out.txt"));
    std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (c.line)
      EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << out;
    else
      EXPECT_EQ(out.find("unsupported"), std::string::npos) << out;
  }
}

}  // namespace
