// Seeds for fuzz_media: a body of each bitmap kind (lossless through zlib,
// JPEG and PNG through stb_image_write) and a font with texts after it, in
// the target's layout (a reader byte, then the bodies).
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "media_bits.h"

namespace {

using media_fixture::Bytes;

void Put16(Bytes* b, unsigned v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}

Bytes Zip(const Bytes& raw) {
  uLongf n = compressBound(raw.size());
  Bytes out(n);
  compress(out.data(), &n, raw.data(), raw.size());
  out.resize(n);
  return out;
}

void Append(void* ctx, void* data, int size) {
  Bytes* b = static_cast<Bytes*>(ctx);
  b->insert(b->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void Write(const std::string& dir, const char* name, const Bytes& b) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

Bytes Lossless(uint8_t op, uint8_t format, int colors, const Bytes& raw) {
  Bytes b = {op};
  Put16(&b, 1);
  b.push_back(format);
  Put16(&b, 3);
  Put16(&b, 2);
  if (format == 3) b.push_back(static_cast<uint8_t>(colors - 1));
  Bytes z = Zip(raw);
  b.insert(b.end(), z.begin(), z.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  Bytes px;
  for (int i = 0; i < 16 * 8; ++i) px.insert(px.end(), {uint8_t(i * 2), uint8_t(255 - i), 40, uint8_t(i)});
  Bytes jpeg, png;
  stbi_write_jpg_to_func(Append, &jpeg, 16, 8, 3, px.data(), 80);
  stbi_write_png_to_func(Append, &png, 16, 8, 4, px.data(), 16 * 4);

  Write(dir, "lossless3", Lossless(1, 3, 2, {255, 0, 0, 0, 0, 255, 0, 1, 1, 0, 1, 0, 1, 0}));
  Write(dir, "lossless4", Lossless(1, 4, 0, Bytes(16, 0x5A)));
  Write(dir, "lossless2-5", Lossless(4, 5, 0, Bytes(24, 0x40)));
  Bytes j2 = {2, 1, 0};
  j2.insert(j2.end(), jpeg.begin(), jpeg.end());
  Write(dir, "jpeg2", j2);
  Bytes j3 = {3, 1, 0};
  Put16(&j3, static_cast<unsigned>(jpeg.size()));
  Put16(&j3, 0);
  j3.insert(j3.end(), jpeg.begin(), jpeg.end());
  Bytes alpha = Zip(Bytes(16 * 8, 0x80));
  j3.insert(j3.end(), alpha.begin(), alpha.end());
  Write(dir, "jpeg3", j3);
  Bytes p2 = {2, 1, 0};
  p2.insert(p2.end(), png.begin(), png.end());
  Write(dir, "png", p2);
  // The same PNG with an IDAT chunk that claims 2 GB (once made the decoder
  // ask for that much before reading the chunk).
  Bytes p2long = p2;
  for (size_t i = 3 + 8; i + 8 < p2long.size();) {
    const size_t len = static_cast<size_t>(p2long[i]) << 24 | p2long[i + 1] << 16 | p2long[i + 2] << 8 | p2long[i + 3];
    if (p2long[i + 4] == 'I' && p2long[i + 5] == 'D' && p2long[i + 6] == 'A' && p2long[i + 7] == 'T') {
      p2long[i] = 0x7F, p2long[i + 1] = 0xFF, p2long[i + 2] = 0xFF, p2long[i + 3] = 0x00;
      break;
    }
    i += 12 + len;
  }
  Write(dir, "png-long-chunk", p2long);
  // DefineBits: the tables are the whole JPEG (the reader drops the doubled image).
  Bytes d6 = {0, 0};
  d6.insert(d6.end(), {1, 0});
  d6.insert(d6.end(), jpeg.begin(), jpeg.end());
  Write(dir, "definebits", d6);

  // DefineFont2 with square glyphs for 'a' and ' ' and a layout, then an
  // edit text, a static text and HTML content after it.
  media_fixture::BitWriter f;
  f.U16(1), f.U8(0x80 | 0x04), f.U8(0), f.U8(1), f.Str("F", false), f.U16(2);
  const Bytes shape = media_fixture::GlyphShape()
                          .Move(0, -512, -1, 1)
                          .Line(512, 0)
                          .Axis(true, 512)
                          .Axis(false, -512)
                          .Axis(true, -512)
                          .End();
  const Bytes blank = media_fixture::GlyphShape().End();
  f.U16(6), f.U16(static_cast<unsigned>(6 + shape.size())), f.U16(static_cast<unsigned>(6 + shape.size() + blank.size()));
  f.Append(shape), f.Append(blank);
  f.U16('a'), f.U16(' ');
  f.U16(800), f.U16(200), f.U16(0), f.U16(512), f.U16(256);
  f.Rect(0, 512, -512, 0), f.Rect(0, 0, 0, 0);
  f.U16(0);
  Bytes font = f.b;
  font.resize((font.size() + 15) / 16 * 16, 0);  // the target reads fonts in 16-byte steps
  const uint8_t fontByte = static_cast<uint8_t>(1 << 6 | font.size() / 16);  // DefineFont2

  const char text[] = "<p align='center'>a <b>aa</b> <font size='+4' color='#ff0000'>a</font></p>a&amp;a";
  media_fixture::BitWriter e;
  e.U16(2), e.Rect(0, 2000, 0, 1000), e.U8(0xE5), e.U8(0x23), e.U16(1), e.U16(240);
  e.U8(0), e.U8(0), e.U8(0), e.U8(255);
  e.U8(2), e.U16(20), e.U16(20), e.U16(40), e.U16(10);
  e.Str("v"), e.Str(text);
  Bytes edit = {7, fontByte};
  edit.insert(edit.end(), font.begin(), font.end());
  edit.insert(edit.end(), e.b.begin(), e.b.end());
  Write(dir, "edittext", edit);

  media_fixture::BitWriter t;
  t.U16(3), t.Rect(0, 2000, 0, 1000);
  t.U(0, 1), t.U(0, 1), t.U(0, 5);  // identity matrix
  t.U8(1), t.U8(10);
  t.U8(0x8F), t.U16(1), t.U8(255), t.U8(0), t.U8(0), t.U16(0), t.U16(400), t.U16(400);
  t.U8(3), t.U(0, 1), t.S(300, 10), t.U(1, 1), t.S(150, 10), t.U(0, 1), t.S(300, 10);
  t.U8(0);
  Bytes stat = {6, fontByte};
  stat.insert(stat.end(), font.begin(), font.end());
  stat.insert(stat.end(), t.b.begin(), t.b.end());
  Write(dir, "statictext", stat);

  Bytes html = {9, fontByte};
  html.insert(html.end(), font.begin(), font.end());
  html.insert(html.end(), text, text + sizeof text - 1);
  Write(dir, "html", html);
  return 0;
}
