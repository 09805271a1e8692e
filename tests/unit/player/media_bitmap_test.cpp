// Bitmap tags to pixels: each lossless format, JPEG with and without the
// movie's tables (and the stray markers some writers leave), the JPEG alpha
// plane, PNG and GIF data in JPEG tags, and the refusals. Bodies are built
// here: lossless data through zlib, JPEG and PNG through stb_image_write.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "bitmap.h"

#include "stb_image_write.h"

namespace {

using player::bitmap::Decode;
using player::bitmap::Image;
using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, unsigned v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
Bytes Zip(const Bytes& raw) {
  uLongf n = compressBound(raw.size());
  Bytes out(n);
  EXPECT_EQ(compress(out.data(), &n, raw.data(), raw.size()), Z_OK);
  out.resize(n);
  return out;
}

Bytes Lossless(uint16_t id, uint8_t format, int w, int h, int colors, const Bytes& raw) {
  Bytes b;
  Put16(&b, id);
  b.push_back(format);
  Put16(&b, w);
  Put16(&b, h);
  if (format == 3) b.push_back(static_cast<uint8_t>(colors - 1));
  Bytes z = Zip(raw);
  b.insert(b.end(), z.begin(), z.end());
  return b;
}

void Append(void* ctx, void* data, int size) {
  Bytes* b = static_cast<Bytes*>(ctx);
  b->insert(b->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A w x h JPEG of one colour (quality 100: the colour survives within a step or two).
Bytes Jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Bytes px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
  Bytes out;
  EXPECT_TRUE(stbi_write_jpg_to_func(Append, &out, w, h, 3, px.data(), 100));
  return out;
}

// Splits a JPEG stream into its quantisation and Huffman tables (SOI, the
// DQT/DHT segments, EOI: a JPEGTables body) and the rest (SOI, the other
// segments, the scan, EOI).
void SplitTables(const Bytes& jpeg, Bytes* tables, Bytes* image) {
  *tables = {0xFF, 0xD8};
  *image = {0xFF, 0xD8};
  size_t i = 2;
  while (i + 4 <= jpeg.size()) {
    uint8_t m = jpeg[i + 1];
    if (m == 0xDA) break;
    size_t len = jpeg[i + 2] << 8 | jpeg[i + 3];
    Bytes* to = m == 0xDB || m == 0xC4 ? tables : image;
    to->insert(to->end(), jpeg.begin() + i, jpeg.begin() + i + 2 + len);
    i += 2 + len;
  }
  image->insert(image->end(), jpeg.begin() + i, jpeg.end());
  tables->insert(tables->end(), {0xFF, 0xD9});
}

Bytes Tag(uint16_t id, const Bytes& data) {
  Bytes b;
  Put16(&b, id);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Jpeg3(uint16_t id, const Bytes& jpeg, const Bytes& alphaZ, bool v4 = false) {
  Bytes b;
  Put16(&b, id);
  Put32(&b, static_cast<uint32_t>(jpeg.size()));
  if (v4) Put16(&b, 0x0080);  // deblocking, ignored
  b.insert(b.end(), jpeg.begin(), jpeg.end());
  b.insert(b.end(), alphaZ.begin(), alphaZ.end());
  return b;
}

bool Near(uint32_t got, uint32_t want, int tol) {
  for (int s = 0; s < 32; s += 8) {
    if (std::abs(static_cast<int>(got >> s & 255) - static_cast<int>(want >> s & 255)) > tol) return false;
  }
  return true;
}

Image MustDecode(uint16_t code, const Bytes& body, const Bytes& tables = {}) {
  Image img;
  std::string why;
  uint16_t id = 0;
  EXPECT_TRUE(Decode(code, body.data(), body.size(), tables.empty() ? nullptr : tables.data(),
                     tables.size(), &img, &id, &why))
      << why;
  EXPECT_EQ(id, 7);
  return img;
}

}  // namespace

// Pixels as 0xAARRGGBB, premultiplied, row by row.
TEST(MediaBitmap, LosslessFormatsGivePremultipliedPixels) {
  struct Case {
    const char* name;
    uint16_t code;
    uint8_t format;
    int w, h, colors;
    Bytes raw;
    std::vector<uint32_t> want;
  } cases[] = {
      // 3 x 2 colour-mapped, rows padded to 4 bytes; index 2 is past Lossless's 2-entry table.
      {"mapped", 20, 3, 3, 2, 2,
       {255, 0, 0, 0, 0, 255, /*rows*/ 0, 1, 1, 9, 1, 0, 2, 9},
       {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFF000000}},
      // Lossless2: RGBA table, stored premultiplied; an index outside it is transparent.
      {"mapped alpha", 36, 3, 2, 1, 2,
       {0, 0, 255, 255, 64, 0, 0, 128, /*row*/ 1, 5, 0, 0},
       {0x80400000, 0x00000000}},
      // 15-bit, big-endian 0RRRRRGGGGGBBBBB, 3 pixels (6 bytes) padded to 8.
      {"15-bit", 20, 4, 3, 1, 0,
       {0x7C, 0x00, 0x02, 0x10, 0x80, 0x1F, 0xEE, 0xEE},
       {0xFFFF0000, 0xFF008484, 0xFF0000FF}},
      // 32-bit without alpha: the first byte is ignored.
      {"32-bit", 20, 5, 2, 1, 0, {0x12, 1, 2, 3, 0x00, 250, 251, 252}, {0xFF010203, 0xFFFAFBFC}},
      // Lossless2 ARGB, premultiplied; a colour above its alpha is held to it.
      {"32-bit alpha", 36, 5, 2, 1, 0, {128, 100, 50, 0, 16, 200, 16, 8}, {0x80643200, 0x10101008}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = MustDecode(c.code, Lossless(7, c.format, c.w, c.h, c.colors, c.raw));
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    std::vector<uint32_t> got;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) got.push_back(img.At(x, y));
    }
    EXPECT_EQ(got, c.want);
    bool opaque = true;
    for (uint32_t p : c.want) opaque &= (p >> 24) == 255;
    EXPECT_EQ(img.opaque, opaque);
  }
}

TEST(MediaBitmap, JpegWithTablesQuirksAndAlpha) {
  const Bytes jpeg = Jpeg(8, 8, 200, 100, 50);
  Bytes tables, image;
  SplitTables(jpeg, &tables, &image);
  Bytes joined = tables;  // SOI tables EOI SOI image EOI in one body
  joined.insert(joined.end(), image.begin(), image.end());
  Bytes stray = {0xFF, 0xD9, 0xFF, 0xD8};  // the erroneous header before the data
  stray.insert(stray.end(), jpeg.begin(), jpeg.end());

  struct Case {
    const char* name;
    uint16_t code;
    Bytes body, tables;
  } cases[] = {
      {"DefineBits with JPEGTables", 6, Tag(7, image), tables},
      {"JPEG2 plain", 21, Tag(7, jpeg), {}},
      {"JPEG2 tables and image in one", 21, Tag(7, joined), {}},
      {"JPEG2 erroneous header", 21, Tag(7, stray), {}},
      {"JPEG3 without alpha", 35, Jpeg3(7, jpeg, {}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = MustDecode(c.code, c.body, c.tables);
    ASSERT_EQ(img.width, 8);
    ASSERT_EQ(img.height, 8);
    EXPECT_TRUE(img.opaque);
    EXPECT_TRUE(Near(img.At(3, 5), 0xFFC86432, 3)) << std::hex << img.At(3, 5);
  }

  // The alpha plane: one byte a pixel, zlib-compressed; colour premultiplied by it.
  Bytes alpha(64, 255);
  alpha[0] = 0;
  alpha[1] = 128;
  for (bool v4 : {false, true}) {
    SCOPED_TRACE(v4 ? "JPEG4" : "JPEG3");
    Image img = MustDecode(v4 ? 90 : 35, Jpeg3(7, jpeg, Zip(alpha), v4));
    EXPECT_FALSE(img.opaque);
    EXPECT_EQ(img.At(0, 0), 0u);
    EXPECT_TRUE(Near(img.At(1, 0), 0x80643219, 2)) << std::hex << img.At(1, 0);
    EXPECT_TRUE(Near(img.At(2, 0), 0xFFC86432, 3));
  }
}

TEST(MediaBitmap, PngAndGifInJpegTags) {
  // 2 x 1 PNG: opaque red, half-transparent green (straight in the file).
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 200, 0, 128};
  Bytes png;
  ASSERT_TRUE(stbi_write_png_to_func(Append, &png, 2, 1, 4, rgba, 8));
  // 2 x 1 GIF89a: a two-colour table, index 1 transparent, LZW codes
  // clear, 0, 1, end at 3 bits each.
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
                     0x21, 0xF9, 4, 1, 0, 0, 1, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,
                     2, 2, 0x44, 0x0A, 0, 0x3B};
  Image p = MustDecode(21, Tag(7, png));
  EXPECT_EQ(p.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p.At(1, 0), 0x80006400u);
  // JPEG3 with PNG data: the image's own alpha, the plane is not applied.
  Bytes alpha(2, 0);
  Image p3 = MustDecode(35, Jpeg3(7, png, Zip(alpha)));
  EXPECT_EQ(p3.At(0, 0), 0xFFFF0000u);
  Image g = MustDecode(21, Tag(7, gif));
  ASSERT_EQ(g.width, 2);
  EXPECT_EQ(g.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(g.At(1, 0), 0u);
  EXPECT_FALSE(g.opaque);

  player::bitmap::Info info;
  std::string why;
  Bytes body = Jpeg3(7, png, {});
  ASSERT_TRUE(player::bitmap::Probe(35, body.data(), body.size(), &info, &why)) << why;
  EXPECT_EQ(info.id, 7);
  EXPECT_EQ(info.format, player::bitmap::Format::kPng);
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.height, 1);
}

TEST(MediaBitmap, RefusesOversizedAndDamagedBodies) {
  const Bytes jpeg = Jpeg(8, 8, 1, 2, 3);
  Bytes badZip = Lossless(7, 5, 2, 2, 0, Bytes(16, 1));
  badZip[8] ^= 0x01;  // the zlib header's check bits
  Bytes shortAlpha = Jpeg3(7, jpeg, Zip(Bytes(10, 1)));  // 10 of 64 bytes
  Bytes offsetPast = Jpeg3(7, jpeg, {});
  offsetPast[2] = 0xFF;  // the image claims more bytes than the tag holds
  Bytes bigJpeg = Tag(7, jpeg);
  // Height and width in the SOF0 segment set to 9000.
  for (size_t i = 2; i + 9 < bigJpeg.size(); ++i) {
    if (bigJpeg[i] == 0xFF && bigJpeg[i + 1] == 0xC0) {
      bigJpeg[i + 5] = 9000 >> 8, bigJpeg[i + 6] = 9000 & 255;
      bigJpeg[i + 7] = 9000 >> 8, bigJpeg[i + 8] = 9000 & 255;
      break;
    }
  }
  Bytes noMarkers = Tag(7, Bytes{1, 2, 3, 4});
  Bytes tables, image;
  SplitTables(jpeg, &tables, &image);
  // A Huffman table whose 16 counts add up to more than 256 values.
  Bytes bigTable = Tag(7, jpeg);
  for (size_t i = 2; i + 21 < bigTable.size(); ++i) {
    if (bigTable[i] == 0xFF && bigTable[i + 1] == 0xC4) {
      for (int k = 0; k < 16; ++k) bigTable[i + 5 + k] = 17;
      break;
    }
  }
  // A PNG whose IDAT chunk claims 2 GB: refused before any buffer grows.
  const uint8_t px[4] = {1, 2, 3, 255};
  Bytes png;
  ASSERT_TRUE(stbi_write_png_to_func(Append, &png, 1, 1, 4, px, 4));
  for (size_t i = 8; i + 8 < png.size();) {
    const size_t len = static_cast<size_t>(png[i]) << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3];
    if (std::memcmp(&png[i + 4], "IDAT", 4) == 0) {
      png[i] = 0x7F, png[i + 1] = 0xFF;
      break;
    }
    i += 12 + len;
  }
  struct Case {
    const char* name;
    uint16_t code;
    Bytes body;
    const char* reason;  // part of the reason
  } cases[] = {
      {"PNG chunk longer than the data", 21, Tag(7, png), "PNG"},
      {"wider than 8192", 20, Lossless(7, 5, 9000, 1, 0, {}), "exceeds"},
      {"8192 x 8192 is 256 MB", 36, Lossless(7, 5, 8192, 8192, 0, {}), "64 MB"},
      {"JPEG of 9000 x 9000", 21, bigJpeg, "exceeds"},
      {"unknown format", 20, Lossless(7, 6, 1, 1, 0, Bytes(4)), "format 6"},
      {"damaged zlib", 20, badZip, "damaged"},
      {"short pixel data", 20, Lossless(7, 5, 4, 4, 0, Bytes(20)), "damaged"},
      {"short alpha plane", 35, shortAlpha, "alpha"},
      {"alpha offset past the tag", 35, offsetPast, "past"},
      {"not JPEG", 21, noMarkers, "JPEG"},
      {"DefineBits without the movie's tables", 6, Tag(7, image), "tables"},
      {"Huffman counts over 256", 21, bigTable, "tables"},
      {"header cut", 20, Bytes{7, 0, 5, 1}, "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img;
    std::string why;
    EXPECT_FALSE(Decode(c.code, c.body.data(), c.body.size(), nullptr, 0, &img, nullptr, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_TRUE(img.rgba.empty());
  }
}
