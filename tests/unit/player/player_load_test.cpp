// Movies loaded by the scripts of another: into a clip (loadMovie,
// MovieClipLoader) and into levels above the root (loadMovieNum). A loaded
// movie draws its own characters (its ids are not the host's), runs its own
// frame scripts and tells its file as _url; levels draw above level 0 and
// go with unloadMovieNum. Checked at pixels and in trace output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "avm1_asm.h"
#include "media_bits.h"
#include "player.h"
#include "swf_writer.h"
#include "temp_folder.h"

namespace {

using avm1asm::Asm;

void Collect(void* out, const std::string& line) { *static_cast<std::string*>(out) += line + "\n"; }

struct Played {
  player::Movie movie;
  std::string out;
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  Played(const std::vector<uint8_t>& swf, const std::string& folder) {
    std::string why;
    EXPECT_TRUE(movie.Load(swf.data(), swf.size(), &why)) << why;
    movie.SetTraceSink(Collect, &out);
    movie.SetFolder(folder);
    w = movie.StageWidth();
    h = movie.StageHeight();
  }
  std::string Frame() {
    out.clear();
    movie.Advance();
    px.assign(static_cast<size_t>(w * h), 0);
    player::Target t;
    t.pixels = px.data();
    t.width = w;
    t.height = h;
    movie.Render(t);
    return out;
  }
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)] & 0xFFFFFF; }
};

struct Probe {
  int x, y;
  uint32_t want;
};
void ExpectPixels(const Played& r, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) EXPECT_EQ(r.At(p.x, p.y), p.want) << p.x << "," << p.y;
}

// A movie whose character 1 is a square of colour, side pixels from (x, y),
// placed on frame 1; then the frames' scripts.
std::vector<uint8_t> MovieOf(uint32_t colour, int x, int y, int side, const std::vector<std::string>& frames,
                             int width = 100, int height = 60) {
  swfw::Tags root;
  root.Background(swfw::Rgb(0x000000));
  swfw::ShapeBuilder s;
  s.Rectangle(x * 20, y * 20, (x + side) * 20, (y + side) * 20, s.SolidFill(swfw::Rgb(colour)));
  root.Shape(1, s);
  root.Place(1, 1, swfw::Matrix());
  for (const std::string& f : frames) {
    if (!f.empty()) avm1asm::DoAction(root, Asm(f));
    root.ShowFrame();
  }
  swfw::MovieOptions mo;
  mo.width = width;
  mo.height = height;
  return swfw::Finish(root, mo);
}


// The loaded movie: a red square at its origin, and a frame script that
// names where it plays and what it came from; its second frame stops.
std::vector<uint8_t> Child() {
  return MovieOf(0xFF0000, 0, 0, 10,
                 {"push \"child \"; push \"this\"; getvariable; push \"_target\"; getmember; add2; "
                  "push \" \"; add2; push \"_url\"; getvariable; add2; trace\n",
                  "push \"child 2\"; trace; stop\n"},
                 20, 20);
}

TEST(PlayerLoad, MovieIntoClipAndLevel) {
  std::vector<uint8_t> notSwf = {'F', 'W', 'S', 6, 9, 0, 0, 0, 1};
  std::string dir = Folder("load_swf", {{"child.swf", Child()}, {"broken.swf", notSwf}});
  // The host's own character 1 is a green square at (80, 0).
  std::string f1 =
      "push 1, \"holder\", 2, \"_root\"; getvariable; push \"createEmptyMovieClip\"; callmethod; pop\n"
      "push \"holder\"; getvariable; push \"_x\", 20; setmember\n"
      "push \"holder\"; getvariable; push \"_y\", 30; setmember\n"
      "push 2, \"other\", 2, \"_root\"; getvariable; push \"createEmptyMovieClip\"; callmethod; pop\n"
      "push \"l\", 0; initobject; setvariable\n"
      "push \"l\"; getvariable; push \"onLoadInit\"; function \"\" c { push \"init \"; push \"c\"; getvariable; "
      "push \"_url\"; getmember; add2; trace }; setmember\n"
      "push \"l\"; getvariable; push \"onLoadError\"; function \"\" c e { push \"error \"; push \"e\"; getvariable; "
      "add2; trace }; setmember\n"
      "push \"mcl\", 0, \"MovieClipLoader\"; newobject; setvariable\n"
      "push \"l\"; getvariable; push 1; push \"mcl\"; getvariable; push \"addListener\"; callmethod; pop\n"
      "push \"holder\"; getvariable; push \"child.swf\", 2; push \"mcl\"; getvariable; push \"loadClip\"; callmethod; pop\n"
      "push \"other\"; getvariable; push \"broken.swf\", 2; push \"mcl\"; getvariable; push \"loadClip\"; callmethod; pop\n"
      "push 1, \"child.swf\", 2, \"loadMovieNum\"; callfunction; pop\n";
  std::string f3 = "push \"_level1\"; getvariable; push \"_url\"; getmember; trace\n";
  std::string f4 = "push 1, 1, \"unloadMovieNum\"; callfunction; pop\n";
  std::string f5 = "push \"_level1\"; getvariable; typeof; trace; stop\n";
  Played r(MovieOf(0x00FF00, 80, 0, 10, {f1, "", f3, f4, f5}), dir);
  EXPECT_EQ(r.Frame(), "");
  ExpectPixels(r, {{85, 5, 0x00FF00}, {25, 35, 0x000000}, {5, 5, 0x000000}});
  // A frame later both copies play their first frame, the broken file fails.
  EXPECT_EQ(r.Frame(), "error URLNotFound\nchild /holder child.swf\nchild _level1 child.swf\n");
  // The child's own character 1 (red), in the clip at (20, 30) and in level 1
  // at the origin over the host's square's place; the host's square stays.
  ExpectPixels(r, {{20, 30, 0xFF0000}, {29, 39, 0xFF0000}, {30, 35, 0x000000}, {25, 41, 0x000000},
                   {0, 0, 0xFF0000}, {9, 9, 0xFF0000}, {10, 5, 0x000000}, {85, 5, 0x00FF00}});
  // onLoadInit a frame after the loaded movie's first frame ran, before the
  // frame scripts: the host's (level 0 reads level 1's _url), then each copy's second.
  EXPECT_EQ(r.Frame(), "init child.swf\nchild.swf\nchild 2\nchild 2\n");
  EXPECT_EQ(r.Frame(), "");
  // Level 1 is gone; the clip's copy stays.
  ExpectPixels(r, {{5, 5, 0x000000}, {20, 30, 0xFF0000}, {85, 5, 0x00FF00}});
  EXPECT_EQ(r.Frame(), "undefined\n");
}

// hitTest by shape and getBounds look a loaded movie's characters up in
// that movie: its character 1 is the red square at the holder's (20, 30),
// not the host's green one at (80, 0).
TEST(PlayerLoad, HitTestAndBoundsUseTheLoadedMoviesCharacters) {
  std::string dir = Folder("load_hit", {{"child.swf", Child()}});
  std::string f1 =
      "push 1, \"holder\", 2, \"_root\"; getvariable; push \"createEmptyMovieClip\"; callmethod; pop\n"
      "push \"holder\"; getvariable; push \"_x\", 20; setmember\n"
      "push \"holder\"; getvariable; push \"_y\", 30; setmember\n"
      "push \"child.swf\", 1, \"holder\"; getvariable; push \"loadMovie\"; callmethod; pop\n";
  std::string f3 =
      "push true, 35, 25, 3, \"holder\"; getvariable; push \"hitTest\"; callmethod; trace\n"
      "push true, 5, 85, 3, \"holder\"; getvariable; push \"hitTest\"; callmethod; trace\n"
      "push \"_root\"; getvariable; push 1, \"holder\"; getvariable; push \"getBounds\"; callmethod; "
      "push \"xMin\"; getmember; trace\n";
  Played r(MovieOf(0x00FF00, 80, 0, 10, {f1, "", f3, "stop\n"}), dir);
  r.Frame();
  r.Frame();
  EXPECT_EQ(r.Frame(), "true\nfalse\n20\nchild 2\n");
}

TEST(PlayerLoad, LockRootKeepsTheLoadedMoviesRoot) {
  // _root is level 0's until the loaded movie sets _lockroot on itself.
  std::vector<uint8_t> child = MovieOf(0xFF0000, 0, 0, 2,
                                       {"push \"_root\"; getvariable; push \"_target\"; getmember; trace\n"
                                        "push \"this\"; getvariable; push \"_lockroot\", true; setmember\n"
                                        "push \"_root\"; getvariable; push \"_target\"; getmember; trace; stop\n"},
                                       20, 20);
  std::string dir = Folder("load_lockroot", {{"child.swf", child}});
  std::string f1 = "push 1, \"holder\", 2, \"_root\"; getvariable; push \"createEmptyMovieClip\"; callmethod; pop\n"
                   "push \"child.swf\", 1, \"holder\"; getvariable; push \"loadMovie\"; callmethod; pop; stop\n";
  Played r(MovieOf(0x00FF00, 80, 0, 10, {f1}), dir);
  std::string all = r.Frame();
  all += r.Frame();
  EXPECT_EQ(all, "/\n/holder\n");
}

TEST(PlayerLoad, SelfLoadingMovieStopsAtTheNestingCap) {
  // Each copy names itself and loads itself into a clip of its own: the
  // host and eight loaded copies, then the ninth is refused.
  std::vector<uint8_t> self = MovieOf(0x0000FF, 0, 0, 2,
                                      {"push \"this\"; getvariable; push \"_target\"; getmember; trace\n"
                                       "push 1, \"c\", 2, \"this\"; getvariable; push \"createEmptyMovieClip\"; callmethod; pop\n"
                                       "push \"self.swf\", 1, \"c\"; getvariable; push \"loadMovie\"; callmethod; pop; stop\n"},
                                      20, 20);
  std::string dir = Folder("load_self", {{"self.swf", self}});
  Played r(self, dir);
  std::string all;
  for (int i = 0; i < 14; ++i) all += r.Frame();
  std::string want = "/\n", path;
  for (int i = 0; i < 8; ++i) want += (path += "/c") + "\n";
  EXPECT_EQ(all, want);
}

}  // namespace

// A loaded movie's text fields lay out with its own fonts: its font 5 (one
// square glyph 'A', a full em wide) is not the host's, which has none.
TEST(PlayerLoad, TextFieldsMeasureWithTheLoadedMoviesFonts) {
  using media_fixture::BitWriter;
  BitWriter font;
  font.U16(5);
  font.U8(0x80 | 0x04);  // layout, wide codes
  font.U8(0);                    // language
  font.U8(1), font.Str("T", false);  // the name
  font.U16(1);                   // glyphs
  media_fixture::GlyphShape square;
  square.Move(0, -1024, -1, 1).Axis(false, 1024).Axis(true, 1024).Axis(false, -1024).Axis(true, -1024);
  media_fixture::Bytes glyph = square.End();
  font.U16(4), font.U16(4 + static_cast<unsigned>(glyph.size()));  // offsets of the glyph and of the codes
  font.Append(glyph);
  font.U16('A');
  font.U16(1024), font.U16(0), font.U16(0);  // ascent, descent, leading
  font.U16(1024);                             // the advance: one em
  font.Rect(0, 1024, -1024, 0);
  font.U16(0);
  // Field 6 in font 5 at 20 px, auto-sized, showing "AA"; its frame script
  // tells textWidth and the width auto-sizing gave it.
  BitWriter field;
  field.U16(6);
  field.Rect(0, 2000, 0, 400);
  field.U8(0x80 | 0x01), field.U8(0x40 | 0x01);  // has text, has font; auto size, the font's outlines
  field.U16(5), field.U16(400);
  field.Str("");
  field.Str("AA");
  swfw::Tags child;
  child.Raw(48, font.b);
  child.Raw(37, field.b);
  swfw::PlaceOptions at;
  at.character = 6;
  at.name = "f";
  child.PlaceWith(1, at);
  avm1asm::DoAction(child, Asm("push \"f\"; getvariable; push \"textWidth\"; getmember; trace\n"
                               "push \"f\"; getvariable; push \"_width\"; getmember; trace; stop\n"));
  child.ShowFrame();
  swfw::MovieOptions mo;
  mo.width = mo.height = 100;
  std::string dir = Folder("load_font", {{"child.swf", swfw::Finish(child, mo)}});
  Played r(MovieOf(0x00FF00, 80, 0, 10, {"push 1, \"child.swf\", 2, \"loadMovieNum\"; callfunction; pop; stop\n"}),
           dir);
  r.Frame();
  // Two glyphs of 20 px, and the 2-pixel gutter on each side.
  EXPECT_EQ(r.Frame(), "40\n44\n");
}
