// mvlf-swfgen --effects: every filter and a 9-slice panel.
#include <algorithm>
#include <cmath>

#include "filter_writer.h"

namespace swfw {

Tags EffectsMovie(int width, int height, int frames) {
  Tags t;
  t.Background(Rgb(0x2A3F5F));
  const int cell = std::max(1, std::min(width / 4, height / 3)) * 20;  // twips
  const int side = cell / 2;
  ShapeBuilder square(3);
  square.Rectangle(0, 0, side, side, square.SolidFill(Rgb(0xF2C14E)));
  t.Shape(1, square);
  FilterLook look;
  look.blurX = look.blurY = 6;
  look.angle = 0.785398;
  look.distance = 4;
  look.passes = 2;
  FilterLook outer = look;
  outer.place = FilterPlace::kOuter;
  const std::vector<Stop> glow = {{0, Rgb(0xFFFFFF, 0)}, {128, Rgb(0x40C0FF)}, {255, Rgb(0xFFFFFF)}};
  const std::vector<Stop> bevel = {{0, Rgb(0xFFFFFF)}, {128, Rgb(0x808080, 0)}, {255, Rgb(0x000000)}};
  std::vector<float> sepia = {0.39f, 0.77f, 0.19f, 0, 0, 0.35f, 0.69f, 0.17f, 0, 0, 0.27f, 0.53f, 0.13f, 0, 0,
                              0, 0, 0, 1, 0};
  std::vector<float> edges = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  std::vector<std::vector<uint8_t>> lists = {
      FilterList().Bevel(Rgb(0x000000), Rgb(0xFFFFFF), look).Bytes(),
      FilterList().Bevel(Rgb(0x000000), Rgb(0xFFFFFF), outer).Bytes(),
      FilterList().GradientGlow(glow, outer).Bytes(),
      FilterList().GradientBevel(bevel, look).Bytes(),
      FilterList().ColorMatrix(sepia).Bytes(),
      FilterList().Convolution(3, 3, edges, 1, 0, Rgb(0, 0), true, true).Bytes(),
      FilterList().ColorMatrix(sepia).Bevel(Rgb(0x000000), Rgb(0xFFFFFF), look).Bytes(),
  };
  for (size_t i = 0; i < lists.size(); ++i) {
    PlaceOptions o;
    o.character = 1;
    Matrix m = Translate(static_cast<int32_t>(i % 4) * cell + cell / 4, static_cast<int32_t>(i / 4) * cell + cell / 4);
    o.matrix = &m;
    o.filters = lists[i];
    t.PlaceWith(static_cast<uint16_t>(1 + i), o);
  }
  // The panel: a rounded square with a border, its grid inside the curves.
  const int r = side / 4;
  ShapeBuilder panel(3);
  int fill = panel.SolidFill(Rgb(0x6FA8DC)), line = panel.Line(40, Rgb(0xFFFFFF));
  panel.Style(0, fill, line);
  panel.MoveTo(r, 0);
  panel.LineTo(side - r, 0);
  panel.CurveTo(side, 0, side, r);
  panel.LineTo(side, side - r);
  panel.CurveTo(side, side, side - r, side);
  panel.LineTo(r, side);
  panel.CurveTo(0, side, 0, side - r);
  panel.LineTo(0, r);
  panel.CurveTo(0, 0, r, 0);
  t.Shape(2, panel);
  Tags inner;
  inner.Place(1, 2, Matrix());
  inner.ShowFrame();
  t.Sprite(3, inner);
  t.Raw(78, ScalingGrid(3, r, r, side - r, side - r));
  // Centred in the grid's last cell, 0.6 to 1.8 times as wide, 0.5 to 1.1 as high.
  const double cx = 3.5 * cell, cy = 1.5 * cell;
  if (frames < 1) frames = 1;
  for (int f = 0; f < frames; ++f) {
    double s = std::sin(f * 6.283185 / frames), kx = 1.2 + 0.6 * s, ky = 0.8 + 0.3 * s;
    Matrix m = Scale(kx, ky, static_cast<int32_t>(cx - side * kx / 2), static_cast<int32_t>(cy - side * ky / 2));
    if (f == 0) t.Place(20, 3, m);
    else t.Move(20, &m);
    t.ShowFrame();
  }
  return t;
}

}  // namespace swfw
