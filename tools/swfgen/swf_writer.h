// Writes SWF movies: shapes (solid and gradient fills, line styles, straight
// and curved edges), the display-list tags, sprites, FWS or CWS (zlib).
// Used by mvlf-swfgen and by the tests that need movies of a known make-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};
Color Rgb(uint32_t rrggbb, uint8_t alpha = 255);

// x' = a x + c y + tx, y' = b x + d y + ty; translation in twips.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1;
  int32_t tx = 0, ty = 0;
};
Matrix Translate(int32_t tx, int32_t ty);
Matrix Scale(double sx, double sy, int32_t tx = 0, int32_t ty = 0);

// Multipliers 8.8 (256 is 1.0), offsets -255..255.
struct ColorTransform {
  int mulR = 256, mulG = 256, mulB = 256, mulA = 256;
  int addR = 0, addG = 0, addB = 0, addA = 0;
};

struct Stop {
  uint8_t ratio;
  Color color;
};

// A shape built from pen moves in twips. Style numbers are 1-based; 0 is none.
class ShapeBuilder {
 public:
  explicit ShapeBuilder(int version = 3) : version_(version) {}
  int SolidFill(Color c);
  int LinearFill(const Matrix& m, const std::vector<Stop>& stops);
  int RadialFill(const Matrix& m, const std::vector<Stop>& stops);
  int Line(uint16_t width, Color c);
  void Style(int fill0, int fill1, int line);
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
  // Common figures, filled with fill1 and outlined with line.
  void Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill, int line = 0);
  void Circle(int32_t cx, int32_t cy, int32_t r, int fill, int line = 0);

  int TagCode() const { return version_ == 1 ? 2 : version_ == 2 ? 22 : 32; }
  std::vector<uint8_t> Body(uint16_t id) const;

 private:
  struct Record {
    enum Kind { kStyle, kMove, kLine, kCurve } kind;
    int32_t a, b, c, d;
  };
  struct FillDef {
    uint8_t type;
    Color color;
    Matrix m;
    std::vector<Stop> stops;
  };
  void Grow(int32_t x, int32_t y);
  int version_;
  std::vector<FillDef> fills_;
  std::vector<std::pair<uint16_t, Color>> lines_;
  std::vector<Record> records_;
  int32_t x_ = 0, y_ = 0;
  int32_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  bool any_ = false;
};

// A timeline of tags: the movie's own, or a sprite's.
class Tags {
 public:
  void Background(Color c);
  void Shape(uint16_t id, const ShapeBuilder& s);
  void Sprite(uint16_t id, const Tags& timeline);  // timeline: display-list tags and ShowFrame only
  void PlaceObject(uint16_t depth, uint16_t id, const Matrix& m);  // the first form
  void Place(uint16_t depth, uint16_t id, const Matrix& m, const ColorTransform* cx = nullptr);
  void Move(uint16_t depth, const Matrix* m, const ColorTransform* cx = nullptr);
  void Remove(uint16_t depth);
  void RemoveObject(uint16_t depth, uint16_t id);  // the first form
  void ShowFrame();
  void Raw(int code, const std::vector<uint8_t>& body);
  int frames() const { return frames_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int frames_ = 0;
};

struct MovieOptions {
  int width = 800, height = 600;  // pixels
  double fps = 12;
  int version = 8;
  bool compress = false;
};
// The whole file: header, the tags, End.
std::vector<uint8_t> Finish(const Tags& tags, const MovieOptions& o);

}  // namespace swfw
