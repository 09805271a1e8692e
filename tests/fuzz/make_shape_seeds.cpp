// mvlf_shape_seeds DIR: writes DIR/neighbours.swf, a seed of shapes whose
// fills meet edge against edge (drawn as one group): solid, gradient and
// half-transparent fills, several style sets, a morph between two such
// shapes, and one of them as a mask.
#include <cstdio>
#include <string>
#include <vector>

#include "swf_writer.h"

namespace {

// A square of side 2 * r around (0, 0) cut into four quarters of their own
// fills, the quarters meeting along the axes; version 4 for DefineShape4.
swfw::ShapeBuilder Quarters(int r, bool newStyles) {
  swfw::ShapeBuilder s(3);
  swfw::Matrix g = swfw::Scale(r / 16384.0, r / 16384.0);
  // Top left, top right, bottom right, bottom left.
  const int q0 = s.SolidFill(swfw::Rgb(0xFF0000));
  const int q1 = s.LinearFill(g, {{0, swfw::Rgb(0x00FF00)}, {255, swfw::Rgb(0x0000FF)}});
  const int q2 = s.SolidFill(swfw::Rgb(0x000000, 128));
  const int q3 = s.RadialFill(g, {{0, swfw::Rgb(0xFFFFFF)}, {255, swfw::Rgb(0x202020, 200)}});
  // The outline clockwise, each quarter's fill inside (fill 1).
  const int outline[8][3] = {{r, -r, q1}, {r, 0, q1}, {r, r, q2}, {0, r, q2},
                             {-r, r, q3}, {-r, 0, q3}, {-r, -r, q0}, {0, -r, q0}};
  s.MoveTo(0, -r);
  for (const auto& e : outline) {
    s.Style(0, e[2], 0);
    s.LineTo(e[0], e[1]);
  }
  // The edges between the quarters, a fill on each side, one of them curved.
  s.Style(q1, q0, 0);
  s.CurveTo(r / 4, -r / 2, 0, 0);
  s.Style(q1, q2, 0);
  s.LineTo(r, 0);
  s.MoveTo(0, 0);
  s.Style(q2, q3, 0);
  s.LineTo(0, r);
  s.MoveTo(0, 0);
  s.Style(q3, q0, 0);
  s.LineTo(-r, 0);
  if (newStyles) {  // a second style set: two rectangles meeting at x = 0
    s.NewStyles();
    const int a = s.SolidFill(swfw::Rgb(0xFFFF00)), b = s.SolidFill(swfw::Rgb(0x00FFFF));
    s.MoveTo(-r / 2, -r / 2);
    s.Style(0, a, 0);
    s.LineTo(0, -r / 2);
    s.Style(b, a, 0);
    s.LineTo(0, r / 2);
    s.Style(0, a, 0);
    s.LineTo(-r / 2, r / 2);
    s.LineTo(-r / 2, -r / 2);
    s.MoveTo(0, -r / 2);
    s.Style(0, b, 0);
    s.LineTo(r / 2, -r / 2);
    s.LineTo(r / 2, r / 2);
    s.LineTo(0, r / 2);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mvlf_shape_seeds DIR\n");
    return 2;
  }
  swfw::Tags t;
  t.Background(swfw::Rgb(0xFFFFFF));
  t.Shape(1, Quarters(600, true));
  t.Morph(2, Quarters(400, false), Quarters(700, false));
  swfw::ShapeBuilder under(3);
  under.Rectangle(-1200, -1200, 1200, 1200, under.SolidFill(swfw::Rgb(0x336699)));
  t.Shape(3, under);
  t.Place(1, 1, swfw::Translate(700, 700));
  swfw::PlaceOptions morph;
  swfw::Matrix at = swfw::Translate(1800, 700);
  morph.character = 2;
  morph.matrix = &at;
  morph.ratio = 20000;
  t.PlaceWith(2, morph);
  swfw::PlaceOptions mask;
  swfw::Matrix low = swfw::Translate(1300, 1600);
  mask.character = 1;
  mask.matrix = &low;
  mask.clipDepth = 4;
  t.PlaceWith(3, mask);
  t.Place(4, 3, low);
  t.ShowFrame();
  swfw::Matrix turned = low;  // turned by 45 degrees
  turned.a = turned.d = 0.7071;
  turned.b = 0.7071;
  turned.c = -0.7071;
  t.Move(3, &turned);
  t.ShowFrame();
  swfw::MovieOptions o;
  o.width = 120;
  o.height = 120;
  std::vector<uint8_t> file = swfw::Finish(t, o);
  const std::string path = std::string(argv[1]) + "/neighbours.swf";
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "mvlf_shape_seeds: %s: cannot write\n", path.c_str());
  return ok ? 0 : 1;
}
