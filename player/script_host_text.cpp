// Text fields for the movie's scripts: fields made by createTextField and
// the edit texts the timelines place, their text and HTML, properties,
// TextFormat runs, auto-size and the variable an edit text shows.
#include <algorithm>
#include <cmath>

#include "attached.h"
#include "dictionary.h"
#include "script_host.h"

namespace player {

namespace {

using display::TextField;

// The field's characters one by one with a format each: paragraph ends are
// '\n' characters carrying the format of the text before them.
struct Flat {
  std::u32string chars;
  std::vector<text::Span> formats;  // text left empty
  std::vector<uint16_t> format;     // per character, into formats
  std::vector<text::Align> align;   // per character: its paragraph's
  uint16_t Intern(const text::Span& s) {
    for (size_t i = 0; i < formats.size(); ++i)
      if (text::SameFormat(formats[i], s)) return static_cast<uint16_t>(i);
    if (formats.size() >= 0xFFFF) return 0;
    text::Span f = s;
    f.text.clear();
    formats.push_back(f);
    return static_cast<uint16_t>(formats.size() - 1);
  }
  void Add(char32_t c, const text::Span& s, text::Align a) {
    if (chars.size() >= text::kMaxEditChars) return;
    chars += c;
    format.push_back(Intern(s));
    align.push_back(a);
  }
};

Flat Flatten(const std::vector<text::Paragraph>& paras, const text::Span& base) {
  Flat f;
  for (size_t p = 0; p < paras.size(); ++p) {
    const text::Span* last = &base;
    for (const text::Span& s : paras[p].spans) {
      for (char32_t c : s.text) f.Add(c, s, paras[p].align);
      last = &s;
    }
    if (p + 1 < paras.size()) f.Add(U'\n', *last, paras[p].align);
  }
  return f;
}

std::vector<text::Paragraph> Unflatten(const Flat& f, text::Align fallback) {
  std::vector<text::Paragraph> paras(1);
  paras[0].align = f.align.empty() ? fallback : f.align[0];
  for (size_t i = 0; i < f.chars.size(); ++i) {
    const text::Span& fmt = f.formats[f.format[i]];
    if (f.chars[i] == U'\n') {
      if (paras.back().spans.empty()) {
        paras.back().spans.push_back(fmt);  // an empty paragraph keeps its height
      }
      paras.emplace_back();
      paras.back().align = i + 1 < f.chars.size() ? f.align[i + 1] : f.align[i];
      continue;
    }
    std::vector<text::Span>& spans = paras.back().spans;
    if (spans.empty() || !text::SameFormat(spans.back(), fmt)) {
      spans.push_back(fmt);
      spans.back().text.clear();
    }
    spans.back().text += f.chars[i];
  }
  return paras;
}

// Plain text in one format; "\r", "\n" and "\r\n" end paragraphs.
std::vector<text::Paragraph> PlainParagraphs(const std::u32string& chars, const text::Span& fmt, text::Align align) {
  std::vector<text::Paragraph> paras(1);
  paras[0].align = align;
  text::Span s = fmt;
  s.text.clear();
  for (size_t i = 0; i < chars.size() && i < text::kMaxEditChars; ++i) {
    if (chars[i] == '\r' || chars[i] == '\n') {
      if (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
      paras.back().spans.push_back(s);
      s.text.clear();
      paras.emplace_back();
      paras.back().align = align;
    } else {
      s.text += chars[i];
    }
  }
  paras.back().spans.push_back(s);
  return paras;
}

const char* AlignName(text::Align a) {
  switch (a) {
    case text::kRight: return "right";
    case text::kCenter: return "center";
    case text::kJustify: return "justify";
    default: return "left";
  }
}

bool ParseAlign(const std::string& s, text::Align* a) {
  std::string l = s;
  for (auto& c : l) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (l == "left") *a = text::kLeft;
  else if (l == "right") *a = text::kRight;
  else if (l == "center") *a = text::kCenter;
  else if (l == "justify") *a = text::kJustify;
  else return false;
  return true;
}

text::Rgba Rgb(uint32_t v) {
  text::Rgba c;
  c.r = static_cast<uint8_t>(v >> 16);
  c.g = static_cast<uint8_t>(v >> 8);
  c.b = static_cast<uint8_t>(v);
  return c;
}

uint32_t RgbOf(text::Rgba c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

int32_t Twips(double px, double lo, double hi) {
  if (std::isnan(px)) return 0;
  return static_cast<int32_t>(std::lround(std::max(lo, std::min(hi, px)) * 20));
}

// A format's properties onto a run (the unset ones stay).
void Apply(const avm1::TextFormatFields& f, text::Span* s) {
  if (!f.font.empty()) s->face = f.font;
  if (f.size >= 0 && !std::isnan(f.size)) s->height = Twips(f.size, 1, 2000);
  if (f.color >= 0) s->color = Rgb(static_cast<uint32_t>(f.color));
  if (f.bold >= 0) s->bold = f.bold != 0;
  if (f.italic >= 0) s->italic = f.italic != 0;
  if (f.underline >= 0) s->underline = f.underline != 0;
  if (f.kerning >= 0) s->kerning = f.kerning != 0;
  if (!std::isnan(f.letterSpacing)) s->letterSpacing = Twips(f.letterSpacing, -1000, 1000);
  if (!f.url.empty()) s->url = f.url;
  if (!f.target.empty()) s->target = f.target;
}

// Paragraph and field-wide parts of a format: margins, indent and leading
// apply to the whole field here.
void ApplyBox(const avm1::TextFormatFields& f, text::EditText* e) {
  auto u16 = [](double px) { return static_cast<uint16_t>(Twips(px, 0, 3000)); };
  auto i16 = [](double px) { return static_cast<int16_t>(Twips(px, -1500, 1500)); };
  if (!std::isnan(f.leftMargin)) e->leftMargin = u16(f.leftMargin), e->hasLayout = true;
  if (!std::isnan(f.rightMargin)) e->rightMargin = u16(f.rightMargin), e->hasLayout = true;
  if (!std::isnan(f.indent)) e->indent = i16(f.indent), e->hasLayout = true;
  if (!std::isnan(f.leading)) e->leading = i16(f.leading), e->hasLayout = true;
}

// Escapes text for htmlText.
void AppendEscaped(const std::string& s, std::string* out) {
  for (char c : s) {
    switch (c) {
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '&': *out += "&amp;"; break;
      case '"': *out += "&quot;"; break;
      default: *out += c;
    }
  }
}

std::string Number(double v) { return avm1::NumberToString(v); }

std::string Hex6(uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(6, '0');
  for (int i = 5; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = digits[v & 15];
  return out;
}

}  // namespace

// --- the fields' records ------------------------------------------------------

display::TextField* ScriptHost::FieldOf(avm1::ClipId id) {
  auto it = fields_.find(id);
  if (it == fields_.end()) return nullptr;
  std::shared_ptr<TextField> f = it->second.field.lock();
  return f.get();  // an instance owns it while it lives
}

display::Instance* ScriptHost::FieldInstance(avm1::ClipId id) {
  auto it = fields_.find(id);
  if (it == fields_.end()) return nullptr;
  std::shared_ptr<TextField> f = it->second.field.lock();
  if (!f) return nullptr;
  for (auto& kv : it->second.parent->mutableList())
    if (kv.second.field == f) return &kv.second;
  return nullptr;
}

avm1::ClipId ScriptHost::FieldId(display::Clip* parent, const std::shared_ptr<TextField>& f) {
  for (auto& kv : fields_)
    if (kv.second.field.lock() == f) return kv.first;
  avm1::ClipId id = next_++;
  FieldInfo info;
  info.parent = parent;
  info.field = f;
  fields_[id] = info;
  return id;
}

void ScriptHost::ForgetFields() {
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (it->second.field.expired()) {
      vm_.ClipRemoved(it->first);
      it = fields_.erase(it);
    } else {
      ++it;
    }
  }
}

text::Span ScriptHost::BaseFormat(const TextField& f) const {
  text::Span s;
  s.height = f.format.height;
  if (f.format.hasColor) s.color = f.format.color;
  return s;
}

std::string ScriptHost::FaceOf(const TextField& f, const text::Span& s) const {
  if (!s.face.empty()) return s.face;
  if (dict_ && f.format.hasFont)
    if (const text::Font* font = dict_->FontById(f.format.fontId)) return font->name;
  return "";
}

void ScriptHost::PlacedText(display::Clip* parent, display::Instance* in) {
  auto raw = movie_->texts.find(in->character);
  if (raw == movie_->texts.end() || raw->second.code != text::kDefineEditText) return;
  std::shared_ptr<TextField> f(new TextField);
  std::string why;
  const std::vector<uint8_t>& b = raw->second.body;
  if (!text::ReadEditText(raw->second.code, b.data(), b.size(), &f->format, &why)) return;
  // The format's border flag draws a white box with a black frame.
  f->background = f->format.border;
  text::Span base = BaseFormat(*f);
  std::u32string chars = text::DecodeString(f->format.initialText, movie_->version);
  f->paras = f->format.html ? text::ParseHtml(chars, base, f->format.align)
                            : PlainParagraphs(chars, base, f->format.align);
  in->field = f;
  avm1::ClipId id = FieldId(parent, f);
  FieldInfo& info = fields_[id];
  info.newFormat = base;
  info.newAlign = f->format.align;
  info.autoSize = f->format.autoSize ? 1 : 0;
  f->format.autoSize = false;  // sized here, with the anchor the scripts chose
  info.variable = f->format.variable;
  Fit(id);
  BindVariable(id, true);
}

// --- sizing -------------------------------------------------------------------

void ScriptHost::Fit(avm1::ClipId id) {
  TextField* f = FieldOf(id);
  if (!f) return;
  ++f->version;
  const FieldInfo& info = fields_[id];
  if (!info.autoSize || !dict_) return;
  const text::EditLayout& l = dict_->Layout(*f);
  int32_t width = 0, height = 0;
  for (const text::Line& line : l.lines) width = std::max(width, line.width);
  if (!l.lines.empty())
    height = l.lines.back().baseline + l.lines.back().descent - (f->format.bounds.ymin + 40);
  text::Rect& r = f->format.bounds;
  if (!(f->format.wordWrap && f->format.multiline)) {
    int32_t w = width + 80 + f->format.leftMargin + f->format.rightMargin;
    if (info.autoSize == 2) r.xmin = r.xmin + (r.xmax - r.xmin - w) / 2;
    else if (info.autoSize == 3) r.xmin = r.xmax - w;
    r.xmax = r.xmin + w;
  }
  r.ymax = r.ymin + std::max(0, height) + 80;
  ++f->version;
}

// --- the variable ---------------------------------------------------------------

std::string ScriptHost::FieldString(const TextField& f) const {
  Flat flat = Flatten(f.paras, BaseFormat(f));
  for (char32_t& c : flat.chars)
    if (c == U'\n') c = U'\r';
  return text::EncodeString(flat.chars, movie_->version);
}

void ScriptHost::BindVariable(avm1::ClipId id, bool placing) {
  FieldInfo& info = fields_[id];
  TextField* f = FieldOf(id);
  if (!f || info.variable.empty()) return;
  avm1::ClipId scope = IdOf(info.parent);
  avm1::Value v;
  if (vm_.GetPathVariable(scope, info.variable, &v) && !v.IsUndefined()) {
    std::string s = vm_.ToString(v);
    if (s != info.shown || placing) {
      info.shown = s;
      SetFieldText(id, s, f->format.html);
    }
  } else if (placing) {
    // An undefined variable takes the field's text, as the Flash Player does.
    info.shown = FieldString(*f);
    vm_.SetPathVariable(scope, info.variable, avm1::Value::Str(info.shown));
  }
}

void ScriptHost::SyncFields() {
  ForgetFields();
  std::vector<avm1::ClipId> ids;
  for (auto& kv : fields_)
    if (!kv.second.variable.empty()) ids.push_back(kv.first);
  for (avm1::ClipId id : ids) BindVariable(id, false);
}

// --- text -------------------------------------------------------------------------

void ScriptHost::SetFieldText(avm1::ClipId id, const std::string& value, bool html) {
  TextField* f = FieldOf(id);
  if (!f) return;
  FieldInfo& info = fields_[id];
  std::u32string chars = text::DecodeString(value, movie_->version);
  if (chars.size() > text::kMaxEditChars) chars.resize(text::kMaxEditChars);
  f->paras = html && f->format.html ? text::ParseHtml(chars, info.newFormat, info.newAlign)
                                    : PlainParagraphs(chars, info.newFormat, info.newAlign);
  Fit(id);
}

std::string ScriptHost::GetText(avm1::ClipId field, bool html) {
  TextField* f = FieldOf(field);
  if (!f) return "";
  if (!html || !f->format.html) return FieldString(*f);
  // As the Flash Player writes it: a P per paragraph, a FONT per run.
  std::string out;
  for (const text::Paragraph& p : f->paras) {
    std::string align = AlignName(p.align);
    for (auto& c : align) c = static_cast<char>(c - 32);
    out += "<P ALIGN=\"" + align + "\">";
    for (const text::Span& s : p.spans) {
      out += "<FONT FACE=\"";
      AppendEscaped(FaceOf(*f, s), &out);
      out += "\" SIZE=\"" + Number(s.height / 20.0) + "\" COLOR=\"#" + Hex6(RgbOf(s.color)) + "\" LETTERSPACING=\"" +
             Number(s.letterSpacing / 20.0) + "\" KERNING=\"" + (s.kerning ? "1" : "0") + "\">";
      if (s.bold) out += "<B>";
      if (s.italic) out += "<I>";
      if (s.underline) out += "<U>";
      AppendEscaped(text::EncodeString(s.text, movie_->version), &out);
      if (s.underline) out += "</U>";
      if (s.italic) out += "</I>";
      if (s.bold) out += "</B>";
      out += "</FONT>";
    }
    out += "</P>";
  }
  return out;
}

void ScriptHost::SetText(avm1::ClipId field, const std::string& value, bool html) {
  if (!FieldOf(field)) return;
  SetFieldText(field, value, html);
  FieldInfo& info = fields_[field];
  if (!info.variable.empty()) {
    // The variable follows what the field now holds.
    info.shown = FieldString(*FieldOf(field));
    vm_.SetPathVariable(IdOf(info.parent), info.variable, avm1::Value::Str(info.shown));
  }
}

// --- properties -------------------------------------------------------------------

bool ScriptHost::GetTextProp(avm1::ClipId field, const std::string& name, double* num, std::string* str) {
  TextField* f = FieldOf(field);
  if (!f) return false;
  const FieldInfo& info = fields_[field];
  std::string key = name;
  for (auto& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  auto flag = [&](bool b) {
    *str = b ? "\002true" : "\002false";
    return true;
  };
  auto number = [&](double v) {
    *num = v;
    return true;
  };
  const text::EditText& e = f->format;
  if (key == "length") return number(static_cast<double>(Flatten(f->paras, BaseFormat(*f)).chars.size()));
  if (key == "textcolor") return number(static_cast<double>(RgbOf(info.newFormat.color)));
  if (key == "autosize") {
    static const char* const names[] = {"none", "left", "center", "right"};
    *str = names[info.autoSize & 3];
    return true;
  }
  if (key == "wordwrap") return flag(e.wordWrap);
  if (key == "multiline") return flag(e.multiline);
  if (key == "background") return flag(f->background);
  if (key == "backgroundcolor") return number(f->backgroundColor);
  if (key == "border") return flag(e.border);
  if (key == "bordercolor") return number(f->borderColor);
  if (key == "embedfonts") return flag(e.useOutlines);
  if (key == "selectable") return flag(!e.noSelect);
  if (key == "html") return flag(e.html);
  if (key == "password") return flag(e.password);
  if (key == "type") {
    *str = e.readOnly ? "dynamic" : "input";
    return true;
  }
  if (key == "maxchars") {
    if (!e.hasMaxLength) {
      *str = "";  // null in the Flash Player; an empty string is the nearest here
      return true;
    }
    return number(e.maxLength);
  }
  if (key == "variable") {
    *str = info.variable;
    return true;
  }
  if (key == "textwidth" || key == "textheight") {
    if (!dict_) return number(0);
    const text::EditLayout& l = dict_->Layout(*f);
    int32_t w = 0;
    for (const text::Line& line : l.lines) w = std::max(w, line.width);
    int32_t h = l.lines.empty() ? 0 : l.lines.back().baseline + l.lines.back().descent - (e.bounds.ymin + 40);
    return number((key == "textwidth" ? w : std::max(0, h)) / 20.0);
  }
  if (key == "scroll" || key == "hscroll") return number(key == "scroll" ? 1 : 0);
  if (key == "maxscroll") return number(1);
  return false;
}

bool ScriptHost::SetTextProp(avm1::ClipId field, const std::string& name, double num, const std::string& str) {
  TextField* f = FieldOf(field);
  if (!f) return false;
  FieldInfo& info = fields_[field];
  std::string key = name;
  for (auto& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // Booleans come as "\002true"/"\002false", numbers with str empty, strings otherwise.
  bool isBool = str == "\002true" || str == "\002false";
  bool truth = isBool ? str == "\002true" : str.empty() ? num != 0 && !std::isnan(num) : true;
  double n = str.empty() ? num : isBool ? (truth ? 1 : 0) : avm1::StringToNumber(str, movie_->version);
  uint32_t rgb = std::isnan(n) ? 0 : static_cast<uint32_t>(static_cast<int64_t>(n)) & 0xFFFFFF;
  text::EditText& e = f->format;
  if (key == "textcolor") {
    info.newFormat.color = Rgb(rgb);
    for (text::Paragraph& p : f->paras)
      for (text::Span& s : p.spans) s.color = Rgb(rgb);
  } else if (key == "autosize") {
    std::string v = str;
    for (auto& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    info.autoSize = v == "left" || v == "\002true" ? 1 : v == "center" ? 2 : v == "right" ? 3 : 0;
  } else if (key == "wordwrap") {
    e.wordWrap = truth;
  } else if (key == "multiline") {
    e.multiline = truth;
  } else if (key == "background") {
    f->background = truth;
  } else if (key == "backgroundcolor") {
    f->backgroundColor = rgb;
  } else if (key == "border") {
    e.border = truth;
  } else if (key == "bordercolor") {
    f->borderColor = rgb;
  } else if (key == "embedfonts") {
    e.useOutlines = truth;
  } else if (key == "selectable") {
    e.noSelect = !truth;  // a saver takes no selection: kept for reading back
  } else if (key == "html") {
    e.html = truth;
  } else if (key == "password") {
    e.password = truth;
  } else if (key == "type") {
    e.readOnly = str != "input";
  } else if (key == "maxchars") {
    e.hasMaxLength = !std::isnan(n) && n > 0;
    e.maxLength = static_cast<uint16_t>(e.hasMaxLength ? std::min(n, 65535.0) : 0);
  } else if (key == "variable") {
    info.variable = isBool ? "" : str;
    info.shown.clear();
    BindVariable(field, true);
  } else if (key == "length" || key == "textwidth" || key == "textheight") {
    return true;  // read-only
  } else {
    return false;
  }
  Fit(field);
  return true;
}

// --- TextFormat ----------------------------------------------------------------------

avm1::TextFormatFields ScriptHost::FormatOf(const TextField& f, const text::Span& s, text::Align a) const {
  avm1::TextFormatFields t;
  t.font = FaceOf(f, s);
  if (t.font.empty()) t.font = "Times New Roman";
  t.size = s.height / 20.0;
  t.color = RgbOf(s.color);
  t.bold = s.bold;
  t.italic = s.italic;
  t.underline = s.underline;
  t.url = s.url;
  t.target = s.target;
  t.align = AlignName(a);
  t.leftMargin = f.format.leftMargin / 20.0;
  t.rightMargin = f.format.rightMargin / 20.0;
  t.indent = f.format.indent / 20.0;
  t.leading = f.format.leading / 20.0;
  t.letterSpacing = s.letterSpacing / 20.0;
  t.kerning = s.kerning;
  return t;
}

void ScriptHost::SetTextFormat(avm1::ClipId field, const avm1::TextFormatFields& fmt) {
  SetTextFormatRange(field, 0, -1, fmt);
}

void ScriptHost::SetTextFormatRange(avm1::ClipId field, int begin, int end, const avm1::TextFormatFields& fmt) {
  TextField* f = FieldOf(field);
  if (!f) return;
  Flat flat = Flatten(f->paras, BaseFormat(*f));
  int n = static_cast<int>(flat.chars.size());
  if (end < 0 || end > n) end = n;
  begin = std::max(0, begin);
  text::Align align = text::kLeft;
  bool setAlign = ParseAlign(fmt.align, &align);
  for (int i = begin; i < end; ++i) {
    text::Span s = flat.formats[flat.format[static_cast<size_t>(i)]];
    Apply(fmt, &s);
    flat.format[static_cast<size_t>(i)] = flat.Intern(s);
  }
  if (setAlign && begin < end) {
    // Alignment belongs to the paragraphs the range touches.
    int from = begin, to = end;
    while (from > 0 && flat.chars[static_cast<size_t>(from - 1)] != U'\n') --from;
    while (to < n && flat.chars[static_cast<size_t>(to - 1)] != U'\n') ++to;
    for (int i = from; i < to; ++i) flat.align[static_cast<size_t>(i)] = align;
  }
  ApplyBox(fmt, &f->format);
  f->paras = Unflatten(flat, setAlign && n == 0 ? align : f->paras.empty() ? text::kLeft : f->paras[0].align);
  if (n == 0) {
    // An empty field: the format is its new text's.
    FieldInfo& info = fields_[field];
    Apply(fmt, &info.newFormat);
    if (setAlign) info.newAlign = align;
  }
  Fit(field);
}

avm1::TextFormatFields ScriptHost::GetTextFormat(avm1::ClipId field) { return GetTextFormatRange(field, 0, -1); }

avm1::TextFormatFields ScriptHost::GetTextFormatRange(avm1::ClipId field, int begin, int end) {
  TextField* f = FieldOf(field);
  if (!f) return avm1::TextFormatFields();
  Flat flat = Flatten(f->paras, BaseFormat(*f));
  int n = static_cast<int>(flat.chars.size());
  if (end < 0 || end > n) end = n;
  begin = std::max(0, begin);
  if (begin >= end) return GetNewTextFormat(field);
  avm1::TextFormatFields t = FormatOf(*f, flat.formats[flat.format[static_cast<size_t>(begin)]], flat.align[static_cast<size_t>(begin)]);
  for (int i = begin + 1; i < end; ++i) {
    avm1::TextFormatFields o = FormatOf(*f, flat.formats[flat.format[static_cast<size_t>(i)]], flat.align[static_cast<size_t>(i)]);
    // What the characters do not share is unset (null to the script).
    if (o.font != t.font) t.font.clear();
    if (o.size != t.size) t.size = -1;
    if (o.color != t.color) t.color = -1;
    if (o.bold != t.bold) t.bold = -1;
    if (o.italic != t.italic) t.italic = -1;
    if (o.underline != t.underline) t.underline = -1;
    if (o.kerning != t.kerning) t.kerning = -1;
    if (o.url != t.url) t.url.clear();
    if (o.target != t.target) t.target.clear();
    if (o.align != t.align) t.align.clear();
    if (o.letterSpacing != t.letterSpacing) t.letterSpacing = avm1::TextFormatFields::kUnsetNumber;
  }
  return t;
}

void ScriptHost::SetNewTextFormat(avm1::ClipId field, const avm1::TextFormatFields& fmt) {
  TextField* f = FieldOf(field);
  if (!f) return;
  FieldInfo& info = fields_[field];
  Apply(fmt, &info.newFormat);
  ParseAlign(fmt.align, &info.newAlign);
  ApplyBox(fmt, &f->format);
  Fit(field);
}

avm1::TextFormatFields ScriptHost::GetNewTextFormat(avm1::ClipId field) {
  TextField* f = FieldOf(field);
  if (!f) return avm1::TextFormatFields();
  const FieldInfo& info = fields_[field];
  return FormatOf(*f, info.newFormat, info.newAlign);
}

// --- making and measuring -----------------------------------------------------------

avm1::ClipId ScriptHost::CreateTextField(avm1::ClipId parent, const std::string& name, int depth, double x, double y,
                                         double w, double h) {
  display::Clip* c = ClipOf(parent);
  if (!c || depth < -16384 || depth + 16384 > 65535) return 0;
  display::Instance* in = c->AddInstance(static_cast<uint16_t>(depth + 16384), 0, name);
  if (!in) return 0;
  in->clip.reset();  // an empty clip's place, taken by the field
  in->kind = display::Instance::kText;
  std::shared_ptr<TextField> f(new TextField);
  auto px = [](double v) { return std::isfinite(v) ? std::max(-1e6, std::min(1e6, v)) : 0.0; };
  in->matrix.tx = px(x) * 20;
  in->matrix.ty = px(y) * 20;
  f->format.bounds = text::Rect{0, Twips(std::max(0.0, px(w)), 0, 1e6), 0, Twips(std::max(0.0, px(h)), 0, 1e6)};
  f->format.readOnly = true;
  f->paras.resize(1);
  in->field = f;
  avm1::ClipId id = FieldId(c, f);
  FieldInfo& info = fields_[id];
  // The Flash Player's default format for new fields: Times New Roman, 12 points, black.
  info.newFormat.face = "Times New Roman";
  info.newFormat.height = 240;
  Fit(id);
  return id;
}

bool ScriptHost::AttachedBox(const display::Instance& in, swf::Rect* r) {
  if (in.field) {
    const text::Rect& b = in.field->format.bounds;
    *r = swf::Rect{b.xmin, b.xmax, b.ymin, b.ymax};
    return true;
  }
  if (in.picture) {
    *r = swf::Rect{0, in.picture->image.width * 20, 0, in.picture->image.height * 20};
    return true;
  }
  return false;
}

bool ScriptHost::FieldProp(avm1::ClipId id, avm1::ClipProp p, double* v, const double* set) {
  TextField* f = FieldOf(id);
  if (!f || (p != avm1::kPropWidth && p != avm1::kPropHeight)) return false;
  display::Instance* in = FieldInstance(id);
  text::Rect& r = f->format.bounds;
  double sx = 1, sy = 1;
  if (in) {
    sx = std::sqrt(in->matrix.a * in->matrix.a + in->matrix.b * in->matrix.b);
    sy = std::sqrt(in->matrix.c * in->matrix.c + in->matrix.d * in->matrix.d);
  }
  if (set) {
    // The box changes, not the scale: the text keeps its size.
    double twips = std::max(0.0, std::min(1e6, *set)) * 20;
    if (p == avm1::kPropWidth) r.xmax = r.xmin + static_cast<int32_t>(std::lround(sx > 0 ? twips / sx : twips));
    else r.ymax = r.ymin + static_cast<int32_t>(std::lround(sy > 0 ? twips / sy : twips));
    Fit(id);
  } else {
    *v = p == avm1::kPropWidth ? (r.xmax - r.xmin) * sx / 20.0 : (r.ymax - r.ymin) * sy / 20.0;
  }
  return true;
}

}  // namespace player
