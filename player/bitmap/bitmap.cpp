// Bitmap tags to premultiplied RGBA. JPEG, PNG and GIF data go through
// stb_image, the lossless formats and the JPEG alpha plane through zlib.
#include "bitmap.h"

#include <zlib.h>

#include <cassert>
#include <cstring>

// The same decoder, scalar paths only, on every build: identical pixels on
// the host and on Windows. No stdio, no thread-local error text.
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_SIMD
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS
#define STBI_MAX_DIMENSIONS (1 << 16)  // the formats' own limit; ours is checked first
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
// The decoder's arithmetic on hostile data (IDCT products, shifts of
// negative coefficients, empty copies from a null buffer) is undefined in
// the letter of the language and harmless on every target we build for;
// the sanitizers of the fuzz build check everything else in it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("signed-integer-overflow", "shift", \
                                                        "nonnull-attribute"))), \
                             apply_to = function)
#endif
#include "stb_image.h"
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace player {
namespace bitmap {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

uint8_t Premultiply(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// Decimal text of a small number (no printf in the shipped programs).
std::string Num(unsigned v) {
  char buf[12];
  char* e = buf + sizeof buf;
  char* q = e;
  do *--q = static_cast<char>('0' + v % 10);
  while (v /= 10);
  return std::string(q, e);
}

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// The size check every decoder makes before allocating.
bool SizeAllowed(int w, int h, std::string* why) {
  if (w <= kMaxSide && h <= kMaxSide && static_cast<size_t>(w) * h * 4 <= kMaxBytes) return true;
  if (why) {
    *why = "image of " + Num(w) + " x " + Num(h) + " exceeds the limit of " +
           Num(kMaxSide) + " x " + Num(kMaxSide) + " and 64 MB";
  }
  return false;
}

bool IsPng(const uint8_t* p, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && std::memcmp(p, sig, 8) == 0;
}
bool IsGif(const uint8_t* p, size_t n) {
  return n >= 6 && std::memcmp(p, "GIF8", 4) == 0 && (p[4] == '7' || p[4] == '9') && p[5] == 'a';
}

// Appends the marker segments of one JPEG part to *out, dropping every SOI
// and EOI before the first scan: table-only parts (JPEGTables, or the tables
// a DefineBitsJPEG2 body carries before its image) and the stray EOI+SOI
// pair some writers put in front of the data then join into one stream. From
// the first SOS on, the rest of the part is copied as it is. Returns whether
// a scan was seen; *bad on a damaged marker structure.
bool AppendJpegPart(const uint8_t* p, size_t n, std::vector<uint8_t>* out, bool* bad) {
  size_t i = 0;
  while (i < n) {
    if (p[i] != 0xFF) {
      *bad = true;
      return false;
    }
    while (i < n && p[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) break;
    uint8_t m = p[i++];
    if (m == 0xD8 || m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (m == 0xDA) {
      out->push_back(0xFF);
      out->push_back(m);
      out->insert(out->end(), p + i, p + n);
      return true;
    }
    if (n - i < 2) break;
    size_t len = static_cast<size_t>(p[i] << 8 | p[i + 1]);
    if (len < 2 || len > n - i) {
      *bad = true;
      return false;
    }
    out->push_back(0xFF);
    out->push_back(m);
    out->insert(out->end(), p + i, p + i + len);
    i += len;
  }
  return false;
}

// A DHT segment's tables (class/id byte, 16 counts, the values) must fit
// the segment and hold at most 256 values each: the decoder trusts the
// counts, and larger sums would write past its tables.
bool HuffmanTablesSane(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (n - i < 17) return false;
    size_t count = 0;
    for (int k = 1; k <= 16; ++k) count += p[i + k];
    if (count > 256 || count > n - i - 17) return false;
    i += 17 + count;
  }
  return true;
}

// Each scan may only name Huffman tables defined before it: the decoder
// would otherwise decode through tables it never filled. A scan with
// spectral start 0 decodes DC coefficients, one that ends past 0 AC ones.
bool ScanTablesDefined(const uint8_t* p, size_t n, const bool defined[2][4]) {
  if (n < 1) return false;
  const size_t comps = p[0];
  if (n < 1 + comps * 2 + 3) return false;
  const uint8_t ss = p[1 + comps * 2], se = p[2 + comps * 2];
  for (size_t c = 0; c < comps; ++c) {
    const uint8_t sel = p[2 + c * 2];
    if (ss == 0 && !defined[0][(sel >> 4) & 3]) return false;
    if (se > 0 && !defined[1][sel & 3]) return false;
  }
  return true;
}

// Walks the whole stream, scans included (progressive data carries tables
// between its scans), checks every Huffman table segment and that each
// scan's tables exist.
bool JpegTablesSane(const uint8_t* p, size_t n) {
  bool defined[2][4] = {};
  size_t i = 2;  // after SOI
  while (i + 1 < n) {
    if (p[i] != 0xFF) {
      ++i;  // entropy-coded data
      continue;
    }
    const uint8_t m = p[i + 1];
    if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD9) || m == 0x01) {
      i += m == 0xFF ? 1 : 2;  // stuffing, fill, restarts, SOI/EOI: no length
      continue;
    }
    if (i + 4 > n) return true;  // the decoder stops at the end
    const size_t len = static_cast<size_t>(p[i + 2] << 8 | p[i + 3]);
    if (len < 2 || len > n - i - 2) return m != 0xC4;
    if (m == 0xC4) {
      if (!HuffmanTablesSane(p + i + 4, len - 2)) return false;
      for (size_t k = i + 4; k < i + 2 + len;) {
        const uint8_t tc = p[k] >> 4, th = p[k] & 15;
        if (tc <= 1 && th <= 3) defined[tc][th] = true;
        size_t count = 0;
        for (int b = 1; b <= 16; ++b) count += p[k + b];
        k += 17 + count;
      }
    }
    if (m == 0xDA && !ScanTablesDefined(p + i + 4, len - 2, defined)) return false;
    i += 2 + len;
  }
  return true;
}

// Every PNG chunk must fit the data: the decoder grows its buffer to a
// chunk's declared length before it reads the chunk, so one false length
// would make it ask for gigabytes.
bool PngChunksFit(const uint8_t* p, size_t n) {
  size_t i = 8;  // after the signature
  while (n - i >= 8) {
    const uint32_t len = static_cast<uint32_t>(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3];
    if (len > 0x7FFFFFFFu || len > n - i - 8 || n - i - 8 - len < 4) return false;
    if (std::memcmp(p + i + 4, "IEND", 4) == 0) return true;
    i += 12 + static_cast<size_t>(len);
  }
  return true;
}

// One decodable stream: PNG and GIF data as they are, JPEG data (after the
// tables, if any) rebuilt into a single well-formed stream.
struct Stream {
  Format format = Format::kUnknown;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<uint8_t> joined;
};

bool MakeStream(const uint8_t* img, size_t n, const uint8_t* tables, size_t tn, Stream* s,
                std::string* why) {
  if (IsPng(img, n) || IsGif(img, n)) {
    s->format = IsPng(img, n) ? Format::kPng : Format::kGif;
    if (s->format == Format::kPng && !PngChunksFit(img, n)) return Fail(why, "damaged PNG data");
    s->data = img;
    s->size = n;
    return true;
  }
  s->format = Format::kJpeg;
  s->joined.reserve(tn + n + 2);
  s->joined.push_back(0xFF);
  s->joined.push_back(0xD8);
  bool bad = false;
  if (tables && tn) AppendJpegPart(tables, tn, &s->joined, &bad);
  if (bad) return Fail(why, "damaged JPEG tables");
  if (!AppendJpegPart(img, n, &s->joined, &bad)) {
    return Fail(why, bad ? "damaged JPEG data" : "JPEG data without an image");
  }
  if (s->joined.size() > 0x7FFFFFFF) return Fail(why, "JPEG data too large");
  if (!JpegTablesSane(s->joined.data(), s->joined.size())) return Fail(why, "damaged JPEG tables");
  s->data = s->joined.data();
  s->size = s->joined.size();
  return true;
}

const char* FormatName(Format f) {
  return f == Format::kPng ? "PNG" : f == Format::kGif ? "GIF" : "JPEG";
}

bool DecodeStream(const Stream& s, Image* image, std::string* why) {
  int w = 0, h = 0, comp = 0;
  const int len = static_cast<int>(s.size);
  if (!stbi_info_from_memory(s.data, len, &w, &h, &comp)) {
    return Fail(why, s.format == Format::kPng   ? "damaged PNG data"
                     : s.format == Format::kGif ? "damaged GIF data"
                                                : "damaged JPEG data");
  }
  if (!SizeAllowed(w, h, why)) return false;
  stbi_uc* px = stbi_load_from_memory(s.data, len, &w, &h, &comp, 4);
  if (!px) {
    if (why) *why = std::string("damaged ") + FormatName(s.format) + " data";
    return false;
  }
  image->width = w;
  image->height = h;
  image->rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  bool opaque = true;
  for (size_t i = 0; i < image->rgba.size(); i += 4) {
    uint8_t* q = &image->rgba[i];
    if (q[3] != 255) {
      opaque = false;
      q[0] = Premultiply(q[0], q[3]);
      q[1] = Premultiply(q[1], q[3]);
      q[2] = Premultiply(q[2], q[3]);
    }
  }
  image->opaque = opaque;
  return true;
}

// Inflates a zlib stream into exactly `size` bytes; false when it ends
// early or is damaged. Bytes past `size` are never produced (a small body
// cannot expand beyond what the image needs).
bool Inflate(const uint8_t* p, size_t n, size_t size, std::vector<uint8_t>* out) {
  out->assign(size, 0);
  if (size == 0) return true;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(p);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(size);
  int rc = Z_OK;
  while (z.avail_out > 0 && rc == Z_OK) rc = inflate(&z, Z_SYNC_FLUSH);
  bool ok = z.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR);
  inflateEnd(&z);
  return ok;
}

// Multiplies a decoded JPEG by the tag's alpha plane.
bool ApplyAlpha(const uint8_t* p, size_t n, Image* image, std::string* why) {
  if (n == 0) return true;  // no plane: opaque
  std::vector<uint8_t> alpha;
  const size_t count = static_cast<size_t>(image->width) * image->height;
  if (!Inflate(p, n, count, &alpha)) return Fail(why, "damaged alpha data");
  bool opaque = true;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* q = &image->rgba[i * 4];
    const uint8_t a = alpha[i];
    if (a == 255) continue;
    opaque = false;
    q[0] = Premultiply(q[0], a);
    q[1] = Premultiply(q[1], a);
    q[2] = Premultiply(q[2], a);
    q[3] = a;
  }
  image->opaque = opaque;
  return true;
}

uint8_t Expand5(unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); }

// Colour-mapped (3), 15-bit (4) and 32-bit (5) data. Lossless2's colours are
// stored premultiplied; a colour above its alpha is held to it so that
// later compositing stays in range.
bool DecodeLossless(bool alpha, const uint8_t* body, size_t size, Image* image, std::string* why) {
  if (size < 7) return Fail(why, "bitmap header too short");
  const uint8_t format = body[2];
  const int w = U16(body + 3), h = U16(body + 5);
  if (format != 3 && format != 4 && format != 5) {
    return Fail(why, ("unknown lossless bitmap format " + Num(format)).c_str());
  }
  if (!SizeAllowed(w, h, why)) return false;
  size_t pos = 7;
  size_t colors = 0;
  if (format == 3) {
    if (size < 8) return Fail(why, "bitmap header too short");
    colors = static_cast<size_t>(body[7]) + 1;
    pos = 8;
  }
  const size_t entry = alpha ? 4 : 3;
  const size_t row = format == 3   ? (static_cast<size_t>(w) + 3) & ~size_t(3)
                     : format == 4 ? (static_cast<size_t>(w) * 2 + 3) & ~size_t(3)
                                   : static_cast<size_t>(w) * 4;
  const size_t table = colors * entry;
  std::vector<uint8_t> data;
  if (!Inflate(body + pos, size - pos, table + row * h, &data)) {
    return Fail(why, "damaged lossless bitmap data");
  }
  image->width = w;
  image->height = h;
  image->rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  bool opaque = true;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = data.data() + table + row * y;
    uint8_t* dst = image->rgba.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, dst += 4) {
      unsigned r = 0, g = 0, b = 0, a = 255;
      if (format == 3) {
        const size_t index = src[x];
        if (index < colors) {
          const uint8_t* c = data.data() + index * entry;
          r = c[0], g = c[1], b = c[2];
          if (alpha) a = c[3];
        } else if (alpha) {
          a = 0;  // outside the table: nothing
        }
      } else if (format == 4) {
        const unsigned v = static_cast<unsigned>(src[x * 2] << 8 | src[x * 2 + 1]);
        r = Expand5(v >> 10 & 31), g = Expand5(v >> 5 & 31), b = Expand5(v & 31);
      } else {
        const uint8_t* c = src + x * 4;
        if (alpha) a = c[0];
        r = c[1], g = c[2], b = c[3];
      }
      if (a != 255) {
        opaque = false;
        if (r > a) r = a;
        if (g > a) g = a;
        if (b > a) b = a;
      }
      dst[0] = static_cast<uint8_t>(r);
      dst[1] = static_cast<uint8_t>(g);
      dst[2] = static_cast<uint8_t>(b);
      dst[3] = static_cast<uint8_t>(a);
    }
  }
  image->opaque = opaque;
  return true;
}

// Where a JPEG-family body's image data lies, and its alpha plane.
struct JpegParts {
  const uint8_t* img = nullptr;
  size_t imgSize = 0;
  const uint8_t* alpha = nullptr;
  size_t alphaSize = 0;
};

bool SplitJpeg(uint16_t code, const uint8_t* body, size_t size, JpegParts* parts,
               std::string* why) {
  size_t pos = 2;
  size_t imgSize = size - 2;
  if (code == kDefineBitsJpeg3 || code == kDefineBitsJpeg4) {
    const size_t fixed = code == kDefineBitsJpeg4 ? 8 : 6;
    if (size < fixed) return Fail(why, "bitmap header too short");
    const uint32_t offset = U32(body + 2);
    pos = fixed;  // DefineBitsJPEG4's deblocking value is not used
    if (offset > size - pos) return Fail(why, "image data runs past the tag");
    imgSize = offset;
    parts->alpha = body + pos + offset;
    parts->alphaSize = size - pos - offset;
  }
  parts->img = body + pos;
  parts->imgSize = imgSize;
  return true;
}

}  // namespace

uint32_t Image::At(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
}

bool IsBitmapTag(uint16_t code) {
  return code == kDefineBits || code == kDefineBitsLossless || code == kDefineBitsJpeg2 ||
         code == kDefineBitsJpeg3 || code == kDefineBitsLossless2 || code == kDefineBitsJpeg4;
}

bool Probe(uint16_t code, const uint8_t* body, size_t size, Info* info, std::string* why) {
  *info = Info();
  if (!IsBitmapTag(code)) return Fail(why, "not a bitmap tag");
  if (size < 2) return Fail(why, "bitmap header too short");
  info->id = U16(body);
  if (code == kDefineBitsLossless || code == kDefineBitsLossless2) {
    if (size < 7) return Fail(why, "bitmap header too short");
    info->format = Format::kLossless;
    info->width = U16(body + 3);
    info->height = U16(body + 5);
    info->hasAlpha = code == kDefineBitsLossless2;
    return true;
  }
  JpegParts parts;
  if (!SplitJpeg(code, body, size, &parts, why)) return false;
  const uint8_t* p = parts.img;
  const size_t n = parts.imgSize;
  if (IsPng(p, n) || IsGif(p, n)) {
    info->format = IsPng(p, n) ? Format::kPng : Format::kGif;
    info->hasAlpha = true;
  } else {
    info->format = Format::kJpeg;
    info->hasAlpha = parts.alphaSize > 0;
  }
  // The size, where the header can be read without the movie's tables.
  if (code != kDefineBits) {
    Stream s;
    int w, h, comp;
    if (MakeStream(p, n, nullptr, 0, &s, nullptr) &&
        stbi_info_from_memory(s.data, static_cast<int>(s.size), &w, &h, &comp)) {
      info->width = w;
      info->height = h;
    }
  }
  return true;
}

bool Decode(uint16_t code, const uint8_t* body, size_t size, const uint8_t* jpegTables,
            size_t tablesSize, Image* image, uint16_t* id, std::string* why) {
  *image = Image();
  if (!IsBitmapTag(code)) return Fail(why, "not a bitmap tag");
  if (size < 2) return Fail(why, "bitmap header too short");
  if (id) *id = U16(body);
  bool ok = false;
  if (code == kDefineBitsLossless || code == kDefineBitsLossless2) {
    ok = DecodeLossless(code == kDefineBitsLossless2, body, size, image, why);
  } else {
    JpegParts parts;
    Stream s;
    const bool tables = code == kDefineBits;
    ok = SplitJpeg(code, body, size, &parts, why) &&
         MakeStream(parts.img, parts.imgSize, tables ? jpegTables : nullptr,
                    tables ? tablesSize : 0, &s, why) &&
         DecodeStream(s, image, why);
    // The alpha plane goes with JPEG data only; PNG and GIF carry their own.
    if (ok && s.format == Format::kJpeg) ok = ApplyAlpha(parts.alpha, parts.alphaSize, image, why);
  }
  if (!ok) *image = Image();
  return ok;
}

}  // namespace bitmap
}  // namespace player
