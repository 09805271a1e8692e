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
// '\n' characters carrying the format of the text before them; every
// character of a paragraph, its end included, carries the paragraph's format.
struct Flat {
  std::u32string chars;
  std::vector<text::Span> formats;      // text left empty
  std::vector<uint16_t> format;         // per character, into formats
  std::vector<text::ParaFormat> paras;  // paragraph formats
  std::vector<uint16_t> para;           // per character, into paras
  uint16_t Intern(const text::Span& s) {
    for (size_t i = 0; i < formats.size(); ++i)
      if (text::SameFormat(formats[i], s)) return static_cast<uint16_t>(i);
    if (formats.size() >= 0xFFFF) return 0;
    text::Span f = s;
    f.text.clear();
    formats.push_back(f);
    return static_cast<uint16_t>(formats.size() - 1);
  }
  uint16_t InternPara(const text::ParaFormat& p) {
    for (size_t i = 0; i < paras.size(); ++i)
      if (text::SameParaFormat(paras[i], p)) return static_cast<uint16_t>(i);
    if (paras.size() >= 0xFFFF) return 0;
    paras.push_back(p);
    return static_cast<uint16_t>(paras.size() - 1);
  }
  void Add(char32_t c, const text::Span& s, uint16_t p) {
    if (chars.size() >= text::kMaxEditChars) return;
    chars += c;
    format.push_back(Intern(s));
    para.push_back(p);
  }
  const text::ParaFormat& ParaAt(size_t i) const { return paras[para[i]]; }
};

Flat Flatten(const std::vector<text::Paragraph>& paras, const text::Span& base) {
  Flat f;
  for (size_t p = 0; p < paras.size(); ++p) {
    const text::Span* last = &base;
    const uint16_t pf = f.InternPara(paras[p]);
    for (const text::Span& s : paras[p].spans) {
      for (char32_t c : s.text) f.Add(c, s, pf);
      last = &s;
    }
    if (p + 1 < paras.size()) f.Add(U'\n', *last, pf);
  }
  return f;
}

std::vector<text::Paragraph> Unflatten(const Flat& f, const text::ParaFormat& fallback) {
  std::vector<text::Paragraph> paras(1);
  static_cast<text::ParaFormat&>(paras[0]) = f.para.empty() ? fallback : f.ParaAt(0);
  for (size_t i = 0; i < f.chars.size(); ++i) {
    const text::Span& fmt = f.formats[f.format[i]];
    if (f.chars[i] == U'\n') {
      if (paras.back().spans.empty()) {
        paras.back().spans.push_back(fmt);  // an empty paragraph keeps its height
      }
      paras.emplace_back();
      static_cast<text::ParaFormat&>(paras.back()) = f.ParaAt(i + 1 < f.chars.size() ? i + 1 : i);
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
std::vector<text::Paragraph> PlainParagraphs(const std::u32string& chars, const text::Span& fmt,
                                             const text::ParaFormat& para) {
  std::vector<text::Paragraph> paras(1);
  static_cast<text::ParaFormat&>(paras[0]) = para;
  text::Span s = fmt;
  s.text.clear();
  for (size_t i = 0; i < chars.size() && i < text::kMaxEditChars; ++i) {
    if (chars[i] == '\r' || chars[i] == '\n') {
      if (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
      paras.back().spans.push_back(s);
      s.text.clear();
      paras.emplace_back();
      static_cast<text::ParaFormat&>(paras.back()) = para;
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

// A format's paragraph properties onto a paragraph format (the unset ones
// stay). Margins and block indent are not negative.
void ApplyPara(const avm1::TextFormatFields& f, text::ParaFormat* p) {
  ParseAlign(f.align, &p->align);
  if (!std::isnan(f.leftMargin)) p->leftMargin = Twips(f.leftMargin, 0, 3000);
  if (!std::isnan(f.rightMargin)) p->rightMargin = Twips(f.rightMargin, 0, 3000);
  if (!std::isnan(f.indent)) p->indent = Twips(f.indent, -3000, 3000);
  if (!std::isnan(f.blockIndent)) p->blockIndent = Twips(f.blockIndent, 0, 3000);
  if (!std::isnan(f.leading)) p->leading = Twips(f.leading, -3000, 3000);
  if (f.bullet >= 0) p->bullet = f.bullet != 0;
  if (f.hasTabStops) {
    p->tabStops.clear();
    for (double stop : f.tabStops) {
      int32_t t = Twips(stop, 0, 100000);
      if (p->tabStops.empty() || t > p->tabStops.back()) p->tabStops.push_back(t);
    }
  }
}

bool SetsPara(const avm1::TextFormatFields& f) {
  text::Align a;
  return ParseAlign(f.align, &a) || !std::isnan(f.leftMargin) || !std::isnan(f.rightMargin) ||
         !std::isnan(f.indent) || !std::isnan(f.blockIndent) || !std::isnan(f.leading) || f.bullet >= 0 ||
         f.hasTabStops;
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
  // Its text is read and written by the SWF version of the movie that made it.
  info.version = (parent && parent->movie() ? parent->movie() : movie_)->version;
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

std::string ScriptHost::FaceOf(const display::Dictionary* dict, const TextField& f, const text::Span& s) const {
  if (!s.face.empty()) return s.face;
  if (dict && f.format.hasFont)
    if (const text::Font* font = dict->FontById(f.format.fontId)) return font->name;
  return "";
}

void ScriptHost::PlacedText(display::Clip* parent, display::Instance* in) {
  const swf::Movie& own = parent->movie() ? *parent->movie() : *movie_;  // a loaded movie has its own ids
  auto raw = own.texts.find(in->character);
  if (raw == own.texts.end() || raw->second.code != text::kDefineEditText) return;
  std::shared_ptr<TextField> f(new TextField);
  std::string why;
  const std::vector<uint8_t>& b = raw->second.body;
  if (!text::ReadEditText(raw->second.code, b.data(), b.size(), &f->format, &why)) return;
  // The format's border flag draws a white box with a black frame.
  f->background = f->format.border;
  text::Span base = BaseFormat(*f);
  std::u32string chars = text::DecodeString(f->format.initialText, own.version);
  const text::ParaFormat para = text::FieldParaFormat(f->format);
  f->paras = f->format.html ? text::ParseHtml(chars, base, para) : PlainParagraphs(chars, base, para);
  in->field = f;
  avm1::ClipId id = FieldId(parent, f);
  FieldInfo& info = fields_[id];
  info.newFormat = base;
  info.newPara = para;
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
  display::Dictionary* dict = DictOf(info.parent);
  if (!info.autoSize || !dict) return;
  const text::EditLayout& l = dict->Layout(*f);
  int32_t width = 0, height = 0;  // width with each line's margins and indents
  for (const text::Line& line : l.lines) width = std::max(width, line.width + line.room);
  if (!l.lines.empty())
    height = l.lines.back().baseline + l.lines.back().descent - (f->format.bounds.ymin + 40);
  text::Rect& r = f->format.bounds;
  if (!(f->format.wordWrap && f->format.multiline)) {
    int32_t w = std::max(0, width) + 80;
    if (info.autoSize == 2) r.xmin = r.xmin + (r.xmax - r.xmin - w) / 2;
    else if (info.autoSize == 3) r.xmin = r.xmax - w;
    r.xmax = r.xmin + w;
  }
  r.ymax = r.ymin + std::max(0, height) + 80;
  ++f->version;
}

// --- the variable ---------------------------------------------------------------

std::string ScriptHost::FieldString(const TextField& f, int version) const {
  Flat flat = Flatten(f.paras, BaseFormat(f));
  for (char32_t& c : flat.chars)
    if (c == U'\n') c = U'\r';
  return text::EncodeString(flat.chars, version);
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
    info.shown = FieldString(*f, info.version);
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
  std::u32string chars = text::DecodeString(value, info.version);
  if (chars.size() > text::kMaxEditChars) chars.resize(text::kMaxEditChars);
  f->paras = html && f->format.html ? text::ParseHtml(chars, info.newFormat, info.newPara)
                                    : PlainParagraphs(chars, info.newFormat, info.newPara);
  Fit(id);
}

std::string ScriptHost::GetText(avm1::ClipId field, bool html) {
  TextField* f = FieldOf(field);
  if (!f) return "";
  const int version = fields_[field].version;
  const display::Dictionary* dict = DictOf(fields_[field].parent);
  if (!html || !f->format.html) return FieldString(*f, version);
  // As the Flash Player writes it: a P per paragraph (LI when bulleted) in a
  // TEXTFORMAT holding what differs from the defaults, a FONT per run.
  std::string out;
  for (const text::Paragraph& p : f->paras) {
    std::string box;
    auto attr = [&](const char* name, int32_t twips) {
      if (twips) box += std::string(" ") + name + "=\"" + Number(twips / 20.0) + "\"";
    };
    attr("LEFTMARGIN", p.leftMargin);
    attr("RIGHTMARGIN", p.rightMargin);
    attr("INDENT", p.indent);
    attr("BLOCKINDENT", p.blockIndent);
    attr("LEADING", p.leading);
    if (!p.tabStops.empty()) {
      box += " TABSTOPS=\"";
      for (size_t k = 0; k < p.tabStops.size(); ++k) box += (k ? "," : "") + Number(p.tabStops[k] / 20.0);
      box += "\"";
    }
    if (!box.empty()) out += "<TEXTFORMAT" + box + ">";
    std::string align = AlignName(p.align);
    for (auto& c : align) c = static_cast<char>(c - 32);
    out += p.bullet ? "<LI>" : "<P ALIGN=\"" + align + "\">";
    for (const text::Span& s : p.spans) {
      out += "<FONT FACE=\"";
      AppendEscaped(FaceOf(dict, *f, s), &out);
      out += "\" SIZE=\"" + Number(s.height / 20.0) + "\" COLOR=\"#" + Hex6(RgbOf(s.color)) + "\" LETTERSPACING=\"" +
             Number(s.letterSpacing / 20.0) + "\" KERNING=\"" + (s.kerning ? "1" : "0") + "\">";
      if (s.bold) out += "<B>";
      if (s.italic) out += "<I>";
      if (s.underline) out += "<U>";
      AppendEscaped(text::EncodeString(s.text, version), &out);
      if (s.underline) out += "</U>";
      if (s.italic) out += "</I>";
      if (s.bold) out += "</B>";
      out += "</FONT>";
    }
    out += p.bullet ? "</LI>" : "</P>";
    if (!box.empty()) out += "</TEXTFORMAT>";
  }
  return out;
}

void ScriptHost::SetText(avm1::ClipId field, const std::string& value, bool html) {
  if (!FieldOf(field)) return;
  SetFieldText(field, value, html);
  FieldInfo& info = fields_[field];
  if (!info.variable.empty()) {
    // The variable follows what the field now holds.
    info.shown = FieldString(*FieldOf(field), info.version);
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
    display::Dictionary* dict = DictOf(info.parent);
    if (!dict) return number(0);
    const text::EditLayout& l = dict->Layout(*f);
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
  double n = str.empty() ? num : isBool ? (truth ? 1 : 0) : avm1::StringToNumber(str, info.version);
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

avm1::TextFormatFields ScriptHost::FormatOf(const display::Dictionary* dict, const TextField& f, const text::Span& s,
                                            const text::ParaFormat& p) const {
  avm1::TextFormatFields t;
  t.font = FaceOf(dict, f, s);
  if (t.font.empty()) t.font = "Times New Roman";
  t.size = s.height / 20.0;
  t.color = RgbOf(s.color);
  t.bold = s.bold;
  t.italic = s.italic;
  t.underline = s.underline;
  t.url = s.url;
  t.target = s.target;
  t.align = AlignName(p.align);
  t.leftMargin = p.leftMargin / 20.0;
  t.rightMargin = p.rightMargin / 20.0;
  t.indent = p.indent / 20.0;
  t.blockIndent = p.blockIndent / 20.0;
  t.leading = p.leading / 20.0;
  t.bullet = p.bullet;
  t.hasTabStops = true;
  for (int32_t stop : p.tabStops) t.tabStops.push_back(stop / 20.0);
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
  for (int i = begin; i < end; ++i) {
    text::Span s = flat.formats[flat.format[static_cast<size_t>(i)]];
    Apply(fmt, &s);
    flat.format[static_cast<size_t>(i)] = flat.Intern(s);
  }
  text::ParaFormat first = f->paras.empty() ? text::ParaFormat() : static_cast<const text::ParaFormat&>(f->paras[0]);
  if (SetsPara(fmt) && begin < end) {
    // Paragraph properties belong to every paragraph the range touches, whole.
    int from = begin, to = end;
    while (from > 0 && flat.chars[static_cast<size_t>(from - 1)] != U'\n') --from;
    while (to < n && flat.chars[static_cast<size_t>(to - 1)] != U'\n') ++to;
    for (int i = from; i < to; ++i) {
      text::ParaFormat p = flat.ParaAt(static_cast<size_t>(i));
      ApplyPara(fmt, &p);
      flat.para[static_cast<size_t>(i)] = flat.InternPara(p);
    }
  }
  if (n == 0) {
    // An empty field: the format is its new text's, and its one paragraph's.
    FieldInfo& info = fields_[field];
    Apply(fmt, &info.newFormat);
    ApplyPara(fmt, &info.newPara);
    ApplyPara(fmt, &first);
  }
  f->paras = Unflatten(flat, first);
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
  const display::Dictionary* dict = DictOf(fields_[field].parent);
  auto at = [&](int i) {
    return FormatOf(dict, *f, flat.formats[flat.format[static_cast<size_t>(i)]], flat.ParaAt(static_cast<size_t>(i)));
  };
  avm1::TextFormatFields t = at(begin);
  const double unset = avm1::TextFormatFields::kUnsetNumber;
  for (int i = begin + 1; i < end; ++i) {
    avm1::TextFormatFields o = at(i);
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
    if (o.letterSpacing != t.letterSpacing) t.letterSpacing = unset;
    if (o.leftMargin != t.leftMargin) t.leftMargin = unset;
    if (o.rightMargin != t.rightMargin) t.rightMargin = unset;
    if (o.indent != t.indent) t.indent = unset;
    if (o.blockIndent != t.blockIndent) t.blockIndent = unset;
    if (o.leading != t.leading) t.leading = unset;
    if (o.bullet != t.bullet) t.bullet = -1;
    if (o.tabStops != t.tabStops) t.hasTabStops = false, t.tabStops.clear();
  }
  return t;
}

void ScriptHost::SetNewTextFormat(avm1::ClipId field, const avm1::TextFormatFields& fmt) {
  TextField* f = FieldOf(field);
  if (!f) return;
  FieldInfo& info = fields_[field];
  Apply(fmt, &info.newFormat);
  ApplyPara(fmt, &info.newPara);
  Fit(field);
}

avm1::TextFormatFields ScriptHost::GetNewTextFormat(avm1::ClipId field) {
  TextField* f = FieldOf(field);
  if (!f) return avm1::TextFormatFields();
  const FieldInfo& info = fields_[field];
  return FormatOf(DictOf(info.parent), *f, info.newFormat, info.newPara);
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
