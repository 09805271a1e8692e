#include "swf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace swfw {

Color Rgb(uint32_t v, uint8_t alpha) {
  return Color{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), alpha};
}

Matrix Translate(int32_t tx, int32_t ty) {
  Matrix m;
  m.tx = tx;
  m.ty = ty;
  return m;
}

Matrix Scale(double sx, double sy, int32_t tx, int32_t ty) {
  Matrix m;
  m.a = sx;
  m.d = sy;
  m.tx = tx;
  m.ty = ty;
  return m;
}

namespace {

class BitWriter {
 public:
  void U(uint32_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      cur_ = static_cast<uint8_t>(cur_ << 1 | ((v >> i) & 1));
      if (++used_ == 8) Flush();
    }
  }
  void S(int32_t v, int bits) { U(static_cast<uint32_t>(v), bits); }
  void Align() {
    if (used_) {
      cur_ = static_cast<uint8_t>(cur_ << (8 - used_));
      Flush();
    }
  }
  void U8(uint8_t v) {
    Align();
    out_.push_back(v);
  }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void Bytes(const std::vector<uint8_t>& b) {
    Align();
    out_.insert(out_.end(), b.begin(), b.end());
  }
  std::vector<uint8_t>& Done() {
    Align();
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(cur_);
    cur_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> out_;
  uint8_t cur_ = 0;
  int used_ = 0;
};

// Bits for a signed field holding every value given.
int SBits(std::initializer_list<int64_t> values) {
  int n = 1;
  for (int64_t v : values) {
    int64_t m = v < 0 ? ~v : v;
    int k = 1;
    while (m) {
      ++k;
      m >>= 1;
    }
    n = std::max(n, k);
  }
  return n;
}

int32_t Fixed(double v) { return static_cast<int32_t>(std::lround(v * 65536)); }

void PutRect(BitWriter& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  int n = SBits({x0, x1, y0, y1});
  w.Align();
  w.U(static_cast<uint32_t>(n), 5);
  w.S(x0, n);
  w.S(x1, n);
  w.S(y0, n);
  w.S(y1, n);
  w.Align();
}

void PutMatrix(BitWriter& w, const Matrix& m) {
  w.Align();
  bool scale = m.a != 1 || m.d != 1, rotate = m.b != 0 || m.c != 0;
  w.U(scale, 1);
  if (scale) {
    int n = SBits({Fixed(m.a), Fixed(m.d)});
    w.U(static_cast<uint32_t>(n), 5);
    w.S(Fixed(m.a), n);
    w.S(Fixed(m.d), n);
  }
  w.U(rotate, 1);
  if (rotate) {
    int n = SBits({Fixed(m.b), Fixed(m.c)});
    w.U(static_cast<uint32_t>(n), 5);
    w.S(Fixed(m.b), n);
    w.S(Fixed(m.c), n);
  }
  int n = m.tx || m.ty ? SBits({m.tx, m.ty}) : 0;
  w.U(static_cast<uint32_t>(n), 5);
  w.S(m.tx, n);
  w.S(m.ty, n);
  w.Align();
}

void PutColorTransform(BitWriter& w, const ColorTransform& t) {
  w.Align();
  bool add = t.addR || t.addG || t.addB || t.addA;
  bool mul = t.mulR != 256 || t.mulG != 256 || t.mulB != 256 || t.mulA != 256;
  int n = SBits({t.mulR, t.mulG, t.mulB, t.mulA, t.addR, t.addG, t.addB, t.addA});
  w.U(add, 1);
  w.U(mul, 1);
  w.U(static_cast<uint32_t>(n), 4);
  if (mul)
    for (int v : {t.mulR, t.mulG, t.mulB, t.mulA}) w.S(v, n);
  if (add)
    for (int v : {t.addR, t.addG, t.addB, t.addA}) w.S(v, n);
  w.Align();
}

void PutColor(BitWriter& w, Color c, bool alpha) {
  w.U8(c.r);
  w.U8(c.g);
  w.U8(c.b);
  if (alpha) w.U8(c.a);
}

void PutTag(std::vector<uint8_t>& out, int code, const std::vector<uint8_t>& body) {
  bool longForm = body.size() >= 63;
  uint16_t head = static_cast<uint16_t>(code << 6 | (longForm ? 63 : body.size()));
  out.push_back(head & 0xFF);
  out.push_back(head >> 8);
  if (longForm)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
}

int UBits(size_t count) {
  int n = 0;
  while ((size_t{1} << n) <= count) ++n;
  return n;
}

}  // namespace

int ShapeBuilder::SolidFill(Color c) {
  fills_.push_back({0x00, c, Matrix(), {}});
  return static_cast<int>(fills_.size());
}

int ShapeBuilder::LinearFill(const Matrix& m, const std::vector<Stop>& stops) {
  fills_.push_back({0x10, Color(), m, stops});
  return static_cast<int>(fills_.size());
}

int ShapeBuilder::RadialFill(const Matrix& m, const std::vector<Stop>& stops) {
  fills_.push_back({0x12, Color(), m, stops});
  return static_cast<int>(fills_.size());
}

int ShapeBuilder::Line(uint16_t width, Color c) {
  lines_.push_back({width, c});
  return static_cast<int>(lines_.size());
}

void ShapeBuilder::Grow(int32_t x, int32_t y) {
  if (!any_) {
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    any_ = true;
  }
  minX_ = std::min(minX_, x);
  maxX_ = std::max(maxX_, x);
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
}

void ShapeBuilder::Style(int fill0, int fill1, int line) { records_.push_back({Record::kStyle, fill0, fill1, line, 0}); }

void ShapeBuilder::MoveTo(int32_t x, int32_t y) {
  records_.push_back({Record::kMove, x, y, 0, 0});
  x_ = x;
  y_ = y;
  Grow(x, y);
}

void ShapeBuilder::LineTo(int32_t x, int32_t y) {
  records_.push_back({Record::kLine, x - x_, y - y_, 0, 0});
  x_ = x;
  y_ = y;
  Grow(x, y);
}

void ShapeBuilder::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  records_.push_back({Record::kCurve, cx - x_, cy - y_, x - cx, y - cy});
  x_ = x;
  y_ = y;
  Grow(cx, cy);
  Grow(x, y);
}

void ShapeBuilder::Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill, int line) {
  MoveTo(x0, y0);
  Style(0, fill, line);
  LineTo(x1, y0);
  LineTo(x1, y1);
  LineTo(x0, y1);
  LineTo(x0, y0);
}

void ShapeBuilder::Circle(int32_t cx, int32_t cy, int32_t r, int fill, int line) {
  // Eight quadratic arcs; the control points sit at r / cos(22.5 degrees).
  const double kPi = 3.14159265358979;
  double rc = r / std::cos(kPi / 8);
  MoveTo(cx + r, cy);
  Style(0, fill, line);
  for (int i = 1; i <= 8; ++i) {
    double mid = (i - 0.5) * kPi / 4, end = i * kPi / 4;
    CurveTo(cx + static_cast<int32_t>(std::lround(rc * std::cos(mid))),
            cy + static_cast<int32_t>(std::lround(rc * std::sin(mid))),
            i == 8 ? cx + r : cx + static_cast<int32_t>(std::lround(r * std::cos(end))),
            i == 8 ? cy : cy + static_cast<int32_t>(std::lround(r * std::sin(end))));
  }
}

std::vector<uint8_t> ShapeBuilder::Body(uint16_t id) const {
  BitWriter w;
  bool alpha = version_ >= 3;
  w.U16(id);
  int32_t pad = 0;
  for (auto& l : lines_) pad = std::max<int32_t>(pad, l.first / 2 + 1);
  PutRect(w, minX_ - pad, maxX_ + pad, minY_ - pad, maxY_ + pad);
  w.U8(static_cast<uint8_t>(fills_.size()));
  for (const FillDef& f : fills_) {
    w.U8(f.type);
    if (f.type == 0x00) {
      PutColor(w, f.color, alpha);
      continue;
    }
    PutMatrix(w, f.m);
    w.U8(static_cast<uint8_t>(f.stops.size()));
    for (const Stop& s : f.stops) {
      w.U8(s.ratio);
      PutColor(w, s.color, alpha);
    }
  }
  w.U8(static_cast<uint8_t>(lines_.size()));
  for (auto& l : lines_) {
    w.U16(l.first);
    PutColor(w, l.second, alpha);
  }
  int fillBits = UBits(fills_.size()), lineBits = UBits(lines_.size());
  w.U(static_cast<uint32_t>(fillBits), 4);
  w.U(static_cast<uint32_t>(lineBits), 4);
  for (const Record& r : records_) {
    switch (r.kind) {
      case Record::kStyle:
        w.U(0, 1);
        w.U(0b01110, 5);  // line, fill1, fill0
        w.U(static_cast<uint32_t>(r.a), fillBits);
        w.U(static_cast<uint32_t>(r.b), fillBits);
        w.U(static_cast<uint32_t>(r.c), lineBits);
        break;
      case Record::kMove: {
        w.U(0, 1);
        w.U(0b00001, 5);
        int n = SBits({r.a, r.b});
        w.U(static_cast<uint32_t>(n), 5);
        w.S(r.a, n);
        w.S(r.b, n);
        break;
      }
      case Record::kLine: {
        int n = std::max(2, SBits({r.a, r.b}));
        w.U(1, 1);
        w.U(1, 1);
        w.U(static_cast<uint32_t>(n - 2), 4);
        if (r.a && r.b) {
          w.U(1, 1);
          w.S(r.a, n);
          w.S(r.b, n);
        } else {
          w.U(0, 1);
          w.U(r.a == 0, 1);  // vertical
          w.S(r.a == 0 ? r.b : r.a, n);
        }
        break;
      }
      case Record::kCurve: {
        int n = std::max(2, SBits({r.a, r.b, r.c, r.d}));
        w.U(1, 1);
        w.U(0, 1);
        w.U(static_cast<uint32_t>(n - 2), 4);
        w.S(r.a, n);
        w.S(r.b, n);
        w.S(r.c, n);
        w.S(r.d, n);
        break;
      }
    }
  }
  w.U(0, 6);  // end of shape
  return w.Done();
}

void Tags::Raw(int code, const std::vector<uint8_t>& body) { PutTag(bytes_, code, body); }

void Tags::Background(Color c) {
  BitWriter w;
  PutColor(w, c, false);
  Raw(9, w.Done());
}

void Tags::Shape(uint16_t id, const ShapeBuilder& s) { Raw(s.TagCode(), s.Body(id)); }

void Tags::Sprite(uint16_t id, const Tags& t) {
  BitWriter w;
  w.U16(id);
  w.U16(static_cast<uint16_t>(t.frames()));
  std::vector<uint8_t> body = w.Done();
  body.insert(body.end(), t.bytes().begin(), t.bytes().end());
  PutTag(body, 0, {});
  Raw(39, body);
}

void Tags::PlaceObject(uint16_t depth, uint16_t id, const Matrix& m) {
  BitWriter w;
  w.U16(id);
  w.U16(depth);
  PutMatrix(w, m);
  Raw(4, w.Done());
}

void Tags::Place(uint16_t depth, uint16_t id, const Matrix& m, const ColorTransform* cx) {
  BitWriter w;
  w.U8(static_cast<uint8_t>(0x02 | 0x04 | (cx ? 0x08 : 0)));
  w.U16(depth);
  w.U16(id);
  PutMatrix(w, m);
  if (cx) PutColorTransform(w, *cx);
  Raw(26, w.Done());
}

void Tags::Move(uint16_t depth, const Matrix* m, const ColorTransform* cx) {
  BitWriter w;
  w.U8(static_cast<uint8_t>(0x01 | (m ? 0x04 : 0) | (cx ? 0x08 : 0)));
  w.U16(depth);
  if (m) PutMatrix(w, *m);
  if (cx) PutColorTransform(w, *cx);
  Raw(26, w.Done());
}

void Tags::Remove(uint16_t depth) {
  BitWriter w;
  w.U16(depth);
  Raw(28, w.Done());
}

void Tags::RemoveObject(uint16_t depth, uint16_t id) {
  BitWriter w;
  w.U16(id);
  w.U16(depth);
  Raw(5, w.Done());
}

void Tags::ShowFrame() {
  Raw(1, {});
  ++frames_;
}

std::vector<uint8_t> Finish(const Tags& tags, const MovieOptions& o) {
  BitWriter w;
  PutRect(w, 0, o.width * 20, 0, o.height * 20);
  uint16_t rate = static_cast<uint16_t>(std::lround(o.fps * 256));
  w.U16(rate);
  w.U16(static_cast<uint16_t>(tags.frames()));
  std::vector<uint8_t> body = w.Done();
  body.insert(body.end(), tags.bytes().begin(), tags.bytes().end());
  PutTag(body, 0, {});
  uint32_t length = static_cast<uint32_t>(8 + body.size());
  std::vector<uint8_t> file = {static_cast<uint8_t>(o.compress ? 'C' : 'F'), 'W', 'S', static_cast<uint8_t>(o.version)};
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
  if (o.compress) {
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, body.data(), static_cast<uLong>(body.size()), Z_BEST_COMPRESSION);
    file.insert(file.end(), z.begin(), z.begin() + static_cast<long>(size));
  } else {
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

}  // namespace swfw
