// Font, static text and edit text tags, and the device font cache.
#include <algorithm>

#include "text.h"
#include "text_bits.h"

namespace player {
namespace text {
namespace {

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Names end at their first NUL (some writers count it in the length).
std::string TrimName(std::string s) {
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

void Include(Rect* r, const Point& p, bool* first) {
  if (*first) {
    r->xmin = r->xmax = p.x;
    r->ymin = r->ymax = p.y;
    *first = false;
    return;
  }
  r->xmin = std::min(r->xmin, p.x), r->xmax = std::max(r->xmax, p.x);
  r->ymin = std::min(r->ymin, p.y), r->ymax = std::max(r->ymax, p.y);
}

// The points' box (controls included: a little wide on curves, never short).
Rect OutlineBounds(const std::vector<Contour>& contours) {
  Rect r;
  bool first = true;
  for (const Contour& c : contours) {
    Include(&r, c.start, &first);
    for (const Segment& s : c.segments) {
      if (s.curved) Include(&r, s.control, &first);
      Include(&r, s.to, &first);
    }
  }
  return r;
}

// Glyph shapes are at most this many records: a hostile font cannot make
// one glyph's outline grow without bound.
constexpr size_t kMaxGlyphSegments = 1 << 16;

// One glyph's shape records -> contours. Each move (and each first edge
// without one) starts a contour; a contour whose edges mostly carry the fill
// on their left (fill style 0) is reversed so the fill lies on the right.
void ReadGlyphShape(const uint8_t* p, size_t n, Glyph* g) {
  Bits b(p, n);
  const int fillBits = static_cast<int>(b.U(4));
  const int lineBits = static_cast<int>(b.U(4));
  int32_t x = 0, y = 0;
  uint32_t fill0 = 0, fill1 = 0;
  bool open = false;  // a contour is being added to
  long vote = 0;      // > 0: fill on the right; < 0: on the left
  size_t segments = 0;
  auto finish = [&]() {
    if (!open) return;
    Contour& c = g->contours.back();
    if (c.segments.empty()) {
      g->contours.pop_back();
    } else if (vote < 0) {
      ReverseContour(&c);
    }
    open = false;
    vote = 0;
  };
  while (b.ok() && segments < kMaxGlyphSegments) {
    if (b.U(1) == 0) {
      const uint32_t flags = b.U(5);
      if (flags == 0 || !b.ok()) break;  // end of shape
      if (flags & 1) {
        const int nb = static_cast<int>(b.U(5));
        x = b.S(nb);
        y = b.S(nb);
        finish();
      }
      if (flags & 2) fill0 = b.U(fillBits);
      if (flags & 4) fill1 = b.U(fillBits);
      if (flags & 8) b.U(lineBits);
      if (flags & 16) break;  // new style sets have no place in a glyph
      continue;
    }
    Segment s;
    const Point from{x, y};
    const bool straight = b.U(1) != 0;
    const int nb = static_cast<int>(b.U(4)) + 2;
    if (straight) {
      int32_t dx = 0, dy = 0;
      if (b.U(1)) {
        dx = b.S(nb);
        dy = b.S(nb);
      } else if (b.U(1)) {
        dy = b.S(nb);
      } else {
        dx = b.S(nb);
      }
      x = Clamp32(int64_t(x) + dx), y = Clamp32(int64_t(y) + dy);
    } else {
      const int32_t cx = b.S(nb);
      const int32_t cy = b.S(nb);
      x = Clamp32(int64_t(x) + cx), y = Clamp32(int64_t(y) + cy);
      s.curved = true;
      s.control = Point{x, y};
      const int32_t ax = b.S(nb);
      const int32_t ay = b.S(nb);
      x = Clamp32(int64_t(x) + ax), y = Clamp32(int64_t(y) + ay);
    }
    if (!b.ok()) break;
    s.to = Point{x, y};
    if (!open) {
      Contour c;
      c.start = from;
      g->contours.push_back(c);
      open = true;
    }
    if (fill1) ++vote;
    else if (fill0) --vote;
    g->contours.back().segments.push_back(s);
    ++segments;
  }
  finish();
}

// Glyph starts in the offset table are relative to its start; a glyph runs
// to the next glyph's start (or `end`). Offsets out of order or past the end
// are refused.
bool ReadGlyphs(const uint8_t* table, size_t size, const std::vector<uint32_t>& offsets,
                uint32_t end, Font* font, std::string* why) {
  font->glyphs.resize(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    const uint32_t from = offsets[i];
    const uint32_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
    if (from > to || to > size) return Fail(why, "damaged glyph offsets");
    ReadGlyphShape(table + from, to - from, &font->glyphs[i]);
    font->glyphs[i].bounds = OutlineBounds(font->glyphs[i].contours);
  }
  return true;
}

void IndexCodes(Font* font) {
  font->byCode.clear();
  if (font->codes.size() != font->glyphs.size()) return;
  font->byCode.reserve(font->codes.size());
  for (size_t i = 0; i < font->codes.size(); ++i) {
    font->byCode.push_back(static_cast<uint32_t>(font->codes[i]) << 16 | static_cast<uint32_t>(i));
  }
  // The first glyph of a code wins, as in a scan: the index in the low bits
  // keeps equal codes in glyph order.
  std::sort(font->byCode.begin(), font->byCode.end());
}

bool ReadFont1(const uint8_t* body, size_t size, Font* font, std::string* why) {
  const uint8_t* table = body + 2;
  const size_t n = size - 2;
  if (n == 0) return true;  // no glyphs
  if (n < 2) return Fail(why, "damaged glyph offsets");
  const uint32_t first = static_cast<uint32_t>(table[0] | table[1] << 8);
  if (first % 2 || first > n) return Fail(why, "damaged glyph offsets");
  std::vector<uint32_t> offsets(first / 2);
  for (size_t i = 0; i < offsets.size(); ++i) {
    offsets[i] = static_cast<uint32_t>(table[i * 2] | table[i * 2 + 1] << 8);
  }
  return ReadGlyphs(table, n, offsets, static_cast<uint32_t>(n), font, why);
}

bool ReadFont23(uint16_t code, const uint8_t* body, size_t size, Font* font, std::string* why) {
  Bits b(body, size);
  b.U16();
  const uint8_t flags = b.U8();
  font->hasLayout = flags & 0x80;
  font->shiftJis = flags & 0x40;
  font->smallText = flags & 0x20;
  font->ansi = flags & 0x10;
  const bool wideOffsets = flags & 0x08;
  font->wideCodes = (flags & 0x04) || code == kDefineFont3;
  font->italic = flags & 0x02;
  font->bold = flags & 0x01;
  font->language = b.U8();
  font->name = TrimName(b.Bytes(b.U8()));
  const uint16_t count = b.U16();
  if (!b.ok()) return Fail(why, "font header too short");
  const size_t tableStart = b.pos();
  const uint8_t* table = body + tableStart;
  const size_t tableSize = size - tableStart;
  std::vector<uint32_t> offsets(count);
  for (auto& o : offsets) o = wideOffsets ? b.U32() : b.U16();
  uint32_t codeOffset = 0;
  if (count > 0 || b.left() >= (wideOffsets ? 4u : 2u)) codeOffset = wideOffsets ? b.U32() : b.U16();
  if (!b.ok()) return Fail(why, "damaged glyph offsets");
  if (count == 0) return true;
  if (codeOffset > tableSize) return Fail(why, "damaged code table offset");
  if (!ReadGlyphs(table, codeOffset, offsets, codeOffset, font, why)) return false;
  b.Seek(tableStart + codeOffset);
  font->codes.resize(count);
  for (auto& c : font->codes) c = font->wideCodes ? b.U16() : b.U8();
  if (!b.ok()) return Fail(why, "code table runs past the tag");
  font->hasInfo = true;
  if (!font->hasLayout) return true;
  font->ascent = b.U16();
  font->descent = b.U16();
  font->leading = b.S16();
  for (Glyph& g : font->glyphs) g.advance = b.S16();
  for (Glyph& g : font->glyphs) {
    Rect r = b.ReadRect();
    // Writers often leave the bounds table zero: keep the computed box.
    if (r.xmin || r.xmax || r.ymin || r.ymax) g.bounds = r;
  }
  const uint16_t kerns = b.U16();
  for (uint16_t i = 0; i < kerns && b.ok(); ++i) {
    Kerning k;
    k.left = font->wideCodes ? b.U16() : b.U8();
    k.right = font->wideCodes ? b.U16() : b.U8();
    k.adjust = b.S16();
    if (b.ok()) font->kerning.push_back(k);
  }
  // A layout cut short is dropped whole: the glyphs are still drawn.
  if (!b.ok()) {
    font->hasLayout = false;
    font->ascent = font->descent = font->leading = 0;
    font->kerning.clear();
    for (Glyph& g : font->glyphs) g.advance = 0, g.bounds = OutlineBounds(g.contours);
  }
  return true;
}

}  // namespace

void ReverseContour(Contour* c) {
  if (c->segments.empty()) return;
  Contour r;
  r.start = c->segments.back().to;
  r.segments.reserve(c->segments.size());
  for (size_t i = c->segments.size(); i-- > 0;) {
    Segment s = c->segments[i];
    s.to = i ? c->segments[i - 1].to : c->start;
    r.segments.push_back(s);
  }
  *c = std::move(r);
}

int Font::GlyphIndex(uint32_t code) const {
  if (code > 0xFFFF) return -1;
  if (byCode.size() == codes.size() && !byCode.empty()) {
    auto it = std::lower_bound(byCode.begin(), byCode.end(), code << 16);
    if (it != byCode.end() && (*it >> 16) == code) {
      const uint32_t index = *it & 0xFFFF;
      if (index < glyphs.size()) return static_cast<int>(index);
    }
    return -1;
  }
  const size_t n = std::min(codes.size(), glyphs.size());
  for (size_t i = 0; i < n; ++i) {
    if (codes[i] == code) return static_cast<int>(i);
  }
  return -1;
}

int32_t Font::Kern(uint32_t left, uint32_t right) const {
  // Tables are short (a few hundred pairs at most in practice): a scan.
  for (const Kerning& k : kerning)
    if (k.left == left && k.right == right) return k.adjust;
  return 0;
}

bool Font::HasOutlines() const {
  for (const Glyph& g : glyphs) {
    if (!g.contours.empty()) return true;
  }
  return false;
}

uint16_t BodyId(const uint8_t* body, size_t size) {
  return size >= 2 ? static_cast<uint16_t>(body[0] | body[1] << 8) : 0;
}

bool ReadFont(uint16_t code, const uint8_t* body, size_t size, int swfVersion, Font* font,
              std::string* why) {
  (void)swfVersion;  // names stay as stored; DecodeString reads them
  *font = Font();
  if (code != kDefineFont && code != kDefineFont2 && code != kDefineFont3) {
    return Fail(why, "not a font tag");
  }
  if (size < 2) return Fail(why, "font header too short");
  font->id = BodyId(body, size);
  font->version = code == kDefineFont ? 1 : code == kDefineFont2 ? 2 : 3;
  font->em = code == kDefineFont3 ? 20480 : 1024;
  const bool ok = code == kDefineFont ? ReadFont1(body, size, font, why)
                                      : ReadFont23(code, body, size, font, why);
  if (!ok) {
    const uint16_t id = font->id;
    *font = Font();
    font->id = id;
    return false;
  }
  IndexCodes(font);
  return true;
}

bool ReadFontInfo(uint16_t code, const uint8_t* body, size_t size, int swfVersion, Font* font,
                  std::string* why) {
  (void)swfVersion;
  if (code != kDefineFontInfo && code != kDefineFontInfo2) return Fail(why, "not a font info tag");
  Bits b(body, size);
  b.U16();
  std::string name = TrimName(b.Bytes(b.U8()));
  const uint8_t flags = b.U8();
  const uint8_t language = code == kDefineFontInfo2 ? b.U8() : 0;
  if (!b.ok()) return Fail(why, "font info too short");
  const bool wide = (flags & 0x01) || code == kDefineFontInfo2;
  const size_t width = wide ? 2 : 1;
  if (b.left() / width != font->glyphs.size()) return Fail(why, "code table does not match the font's glyphs");
  std::vector<uint16_t> codes(font->glyphs.size());
  for (auto& c : codes) c = wide ? b.U16() : b.U8();
  font->name = name;
  font->smallText = flags & 0x20;
  font->shiftJis = flags & 0x10;
  font->ansi = flags & 0x08;
  font->italic = flags & 0x04;
  font->bold = flags & 0x02;
  font->wideCodes = wide;
  font->language = language;
  font->codes = codes;
  font->hasInfo = true;
  IndexCodes(font);
  return true;
}

bool ReadText(uint16_t code, const uint8_t* body, size_t size, const FontSource* fonts,
              DeviceFonts* device, StaticText* text, std::string* why) {
  *text = StaticText();
  if (code != kDefineText && code != kDefineText2) return Fail(why, "not a text tag");
  Bits b(body, size);
  text->id = b.U16();
  text->bounds = b.ReadRect();
  text->matrix = b.ReadMatrix();
  const int glyphBits = b.U8();
  const int advanceBits = b.U8();
  if (!b.ok()) return Fail(why, "text header too short");
  if (glyphBits > 32 || advanceBits > 32) return Fail(why, "damaged text records");
  uint16_t fontId = 0;
  const Font* font = nullptr;
  Rgba color;
  int32_t x = 0, y = 0, height = 0;
  for (;;) {
    const uint8_t flags = b.U8();
    if (!b.ok()) return Fail(why, "text records run past the tag");
    if (flags == 0) break;
    if (flags & 0x08) fontId = b.U16(), font = fonts ? fonts->FontById(fontId) : nullptr;
    if (flags & 0x04) {
      color.r = b.U8(), color.g = b.U8(), color.b = b.U8();
      color.a = code == kDefineText2 ? b.U8() : 255;
    }
    if (flags & 0x01) x = b.S16();
    if (flags & 0x02) y = b.S16();
    if (flags & 0x08) height = b.U16();
    const int count = b.U8();
    // A font with no outlines draws from the device font of its name.
    const Font* dev = nullptr;
    if (font && device && !font->HasOutlines()) dev = device->Get(font->name, font->bold, font->italic);
    for (int i = 0; i < count; ++i) {
      const uint32_t index = b.U(glyphBits);
      const int32_t advance = b.S(advanceBits);
      if (!b.ok()) return Fail(why, "text records run past the tag");
      PlacedGlyph g;
      g.fontId = fontId;
      g.x = x, g.y = y, g.height = height, g.color = color;
      x = Clamp32(int64_t(x) + advance);
      if (dev) {
        if (index >= font->codes.size()) continue;
        const int d = device->GlyphFor(dev, font->codes[index]);
        if (d < 0) continue;
        g.font = dev;
        g.glyph = static_cast<uint16_t>(d);
      } else if (fonts) {
        if (!font || index >= font->glyphs.size()) continue;
        g.font = font;
        g.glyph = static_cast<uint16_t>(index);
      } else {
        if (index > 0xFFFF) continue;
        g.glyph = static_cast<uint16_t>(index);
      }
      if (text->glyphs.size() < kMaxTextGlyphs) text->glyphs.push_back(g);
    }
  }
  return true;
}

bool ReadEditText(uint16_t code, const uint8_t* body, size_t size, EditText* f, std::string* why) {
  *f = EditText();
  if (code != kDefineEditText) return Fail(why, "not an edit text tag");
  Bits b(body, size);
  f->id = b.U16();
  f->bounds = b.ReadRect();
  const uint8_t f1 = b.U8(), f2 = b.U8();
  f->hasText = f1 & 0x80, f->wordWrap = f1 & 0x40, f->multiline = f1 & 0x20;
  f->password = f1 & 0x10, f->readOnly = f1 & 0x08, f->hasColor = f1 & 0x04;
  f->hasMaxLength = f1 & 0x02, f->hasFont = f1 & 0x01;
  f->hasFontClass = f2 & 0x80, f->autoSize = f2 & 0x40, f->hasLayout = f2 & 0x20;
  f->noSelect = f2 & 0x10, f->border = f2 & 0x08, f->wasStatic = f2 & 0x04;
  f->html = f2 & 0x02, f->useOutlines = f2 & 0x01;
  if (f->hasFont) f->fontId = b.U16();
  if (f->hasFontClass) f->fontClass = b.Str();
  if (f->hasFont || f->hasFontClass) f->height = b.U16();
  if (f->hasColor) f->color.r = b.U8(), f->color.g = b.U8(), f->color.b = b.U8(), f->color.a = b.U8();
  if (f->hasMaxLength) f->maxLength = b.U16();
  if (f->hasLayout) {
    const uint8_t align = b.U8();
    f->align = align <= kJustify ? static_cast<Align>(align) : kLeft;
    f->leftMargin = b.U16();
    f->rightMargin = b.U16();
    f->indent = b.S16();
    f->leading = b.S16();
  }
  f->variable = b.Str();
  if (f->hasText) f->initialText = b.Str();
  if (!b.ok()) {
    const uint16_t id = f->id;
    *f = EditText();
    f->id = id;
    return Fail(why, "edit text runs past the tag");
  }
  return true;
}

const Font* DeviceFonts::Get(const std::string& name, bool bold, bool italic) {
  if (!provider_) return nullptr;
  std::string key;
  for (char c : name) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  key += bold ? "|b" : "|";
  key += italic ? "i" : "";
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();
  if (fonts_.size() >= static_cast<size_t>(kMaxDeviceFonts)) return nullptr;
  std::unique_ptr<Font> font(new Font);
  font->device = true;
  font->em = 1024;
  font->name = name;
  font->bold = bold;
  font->italic = italic;
  font->hasInfo = true;
  if (provider_->Metrics(name, bold, italic, font->em, &font->ascent, &font->descent, &font->leading)) {
    font->hasLayout = true;
  } else {
    font.reset();  // remembered: the provider has nothing for this name
  }
  const Font* result = font.get();
  fonts_[key] = std::move(font);
  return result;
}

int DeviceFonts::GlyphFor(const Font* cfont, uint32_t ch) {
  if (!cfont || !cfont->device || ch > 0xFFFF) return -1;
  int index = cfont->GlyphIndex(ch);
  if (index >= 0) return cfont->glyphs[index].advance < 0 ? -1 : index;
  if (cfont->glyphs.size() >= static_cast<size_t>(kMaxDeviceGlyphs)) return -1;
  // The fonts are this cache's own, handed out as const.
  Font* font = const_cast<Font*>(cfont);
  Glyph g;
  if (!provider_->LoadGlyph(font->name, font->bold, font->italic, ch, font->em, &g)) {
    g = Glyph();
    g.advance = -1;  // a character the font lacks: not asked for again
  }
  index = static_cast<int>(font->glyphs.size());
  font->glyphs.push_back(g);
  font->codes.push_back(static_cast<uint16_t>(ch));
  const uint32_t entry = ch << 16 | static_cast<uint32_t>(index);
  font->byCode.insert(std::lower_bound(font->byCode.begin(), font->byCode.end(), entry), entry);
  return g.advance < 0 ? -1 : index;
}

}  // namespace text
}  // namespace player
