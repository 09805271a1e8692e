#include "dictionary.h"

#include "attached.h"
#include "notes.h"

namespace display {

namespace text = player::text;
namespace bitmap = player::bitmap;

Dictionary::Dictionary(const swf::Movie* movie, Context* ctx) : movie_(movie), ctx_(ctx) {}
Dictionary::~Dictionary() = default;

void Dictionary::SetFontProvider(text::FontProvider* provider) {
  device_.reset(provider ? new text::DeviceFonts(provider) : nullptr);
  ++fontGeneration_;
  texts_.clear();
  edits_.clear();
  failed_.clear();
}

const render::Image* Dictionary::Bitmap(uint16_t id) {
  Picture& p = bitmaps_[id];
  if (p.tried) return p.pixels.empty() ? nullptr : &p.image;
  p.tried = true;
  auto raw = movie_->bitmaps.find(id);
  if (raw == movie_->bitmaps.end()) {
    if (id != 0xFFFF) ctx_->Note(swf::Note::kPartial, MissingBitmapNote(id));
    return nullptr;
  }
  bitmap::Info info;
  std::string why;
  const std::vector<uint8_t>& body = raw->second.body;
  if (bitmap::Probe(raw->second.code, body.data(), body.size(), &info, &why) && info.width > 0 && info.height > 0 &&
      bitmapBytes_ + static_cast<size_t>(info.width) * info.height * 4 > kMaxBitmapBytes) {
    ctx_->Note(swf::Note::kUnsupported, "limit: bitmaps past " + std::to_string(kMaxBitmapBytes >> 20) + " MB in all are not drawn");
    return nullptr;
  }
  bitmap::Image image;
  const uint8_t* tables = movie_->hasJpegTables ? movie_->jpegTables.data() : nullptr;
  if (!bitmap::Decode(raw->second.code, body.data(), body.size(), tables, movie_->jpegTables.size(), &image, nullptr, &why)) {
    ctx_->Note(swf::Note::kUnsupported, BitmapNote(id, why));
    return nullptr;
  }
  size_t n = static_cast<size_t>(image.width) * image.height;
  if (bitmapBytes_ + n * 4 > kMaxBitmapBytes) {
    ctx_->Note(swf::Note::kUnsupported, "limit: bitmaps past " + std::to_string(kMaxBitmapBytes >> 20) + " MB in all are not drawn");
    return nullptr;
  }
  bitmapBytes_ += n * 4;
  p.pixels.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* c = &image.rgba[i * 4];
    p.pixels[i] = static_cast<uint32_t>(c[3]) << 24 | static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
  }
  p.image.pixels = p.pixels.data();
  p.image.width = image.width;
  p.image.height = image.height;
  p.image.stride = image.width;
  return &p.image;
}

void Dictionary::ReadFonts() {
  if (fontsRead_) return;
  fontsRead_ = true;
  for (const auto& kv : movie_->fonts) {
    std::unique_ptr<text::Font> f(new text::Font);
    std::string why;
    const std::vector<uint8_t>& b = kv.second.body;
    if (!text::ReadFont(kv.second.code, b.data(), b.size(), movie_->version, f.get(), &why)) {
      ctx_->Note(swf::Note::kUnsupported, "font " + std::to_string(kv.first) + " is not drawn: " + why);
      continue;
    }
    fonts_[kv.first] = std::move(f);
  }
  for (const swf::RawCharacter& info : movie_->fontInfos) {
    uint16_t id = text::BodyId(info.body.data(), info.body.size());
    auto f = fonts_.find(id);
    if (f == fonts_.end()) continue;
    std::string why;
    if (!text::ReadFontInfo(info.code, info.body.data(), info.body.size(), movie_->version, f->second.get(), &why))
      ctx_->Note(swf::Note::kPartial, "font info of font " + std::to_string(id) + " is ignored: " + why);
  }
}

const text::Font* Dictionary::FontById(uint16_t id) const {
  auto f = fonts_.find(id);
  return f == fonts_.end() ? nullptr : f->second.get();
}

const text::Font* Dictionary::FontByName(const std::string& name, bool bold, bool italic) const {
  const text::Font* any = nullptr;
  for (const auto& kv : fonts_) {
    if (kv.second->name != name) continue;
    if (kv.second->bold == bold && kv.second->italic == italic) return kv.second.get();
    if (!any) any = kv.second.get();
  }
  return any;
}

bool Dictionary::IsEdit(uint16_t id) const {
  auto t = movie_->texts.find(id);
  return t != movie_->texts.end() && t->second.code == text::kDefineEditText;
}

const text::StaticText* Dictionary::Text(uint16_t id) {
  auto known = texts_.find(id);
  if (known != texts_.end()) return known->second.get();
  if (failed_.count(id)) return nullptr;
  ReadFonts();
  auto raw = movie_->texts.find(id);
  if (raw == movie_->texts.end()) return nullptr;
  std::unique_ptr<text::StaticText> t(new text::StaticText);
  std::string why;
  const std::vector<uint8_t>& b = raw->second.body;
  if (!text::ReadText(raw->second.code, b.data(), b.size(), this, device_.get(), t.get(), &why)) {
    ctx_->Note(swf::Note::kUnsupported, "text " + std::to_string(id) + " is not drawn: " + why);
    failed_[id] = true;
    return nullptr;
  }
  const text::StaticText* out = t.get();
  texts_[id] = std::move(t);
  return out;
}

const text::EditLayout* Dictionary::Edit(uint16_t id) {
  auto known = edits_.find(id);
  if (known != edits_.end()) return known->second.get();
  if (failed_.count(id)) return nullptr;
  ReadFonts();
  auto raw = movie_->texts.find(id);
  if (raw == movie_->texts.end()) return nullptr;
  text::EditText field;
  std::string why;
  const std::vector<uint8_t>& b = raw->second.body;
  if (!text::ReadEditText(raw->second.code, b.data(), b.size(), &field, &why)) {
    ctx_->Note(swf::Note::kUnsupported, "edit text " + std::to_string(id) + " is not drawn: " + why);
    failed_[id] = true;
    return nullptr;
  }
  if (!device_ && (!field.useOutlines || !FontById(field.fontId) || !FontById(field.fontId)->HasOutlines()))
    ctx_->Note(swf::Note::kPartial, "device text is not drawn: no system fonts were given to the player");
  std::unique_ptr<text::EditLayout> layout(new text::EditLayout);
  text::LayoutEditText(field, field.initialText, movie_->version, this, device_.get(), layout.get());
  const text::EditLayout* out = layout.get();
  edits_[id] = std::move(layout);
  return out;
}

const render::Image* Dictionary::Video(uint16_t id, uint16_t ratio) {
  namespace video = player::video;
  auto stream = movie_->videos.find(id);
  if (stream == movie_->videos.end()) return nullptr;
  const swf::VideoStream& v = stream->second;
  Film& f = videos_[id];
  if (f.refused || !video::CodecDecoded(v.codec)) return nullptr;
  auto target = v.frames.upper_bound(ratio);
  if (target == v.frames.begin()) return nullptr;  // no frame yet
  --target;
  if (!f.decoder) f.decoder.reset(new video::Decoder(v.codec));
  if (target->first != f.shown) {
    auto it = v.frames.begin();
    if (f.shown >= 0 && f.shown < target->first) {
      it = v.frames.upper_bound(static_cast<uint16_t>(f.shown));
    } else {
      it = target;
      while (it != v.frames.begin() && video::KindOf(v.codec, it->second.data(), it->second.size()) != video::kKeyFrame) --it;
      f.decoder->Reset();
    }
    for (int budget = kMaxVideoCatchUp;; ++it) {
      bool last = it == target;
      // Frames no later frame builds on matter only when shown.
      if (!last && video::KindOf(v.codec, it->second.data(), it->second.size()) == video::kDisposableFrame) continue;
      const char* why = "";
      if (!f.decoder->Decode(it->second.data(), it->second.size(), &why))
        ctx_->Note(swf::Note::kPartial, "video " + std::to_string(id) + ": a damaged frame is skipped (" + why + ")");
      f.shown = it->first;
      if (last || --budget == 0) break;
    }
  }
  const video::Picture& p = f.decoder->picture();
  if (p.width <= 0 || p.height <= 0) return nullptr;
  // The picture, and the planes of two frames behind it.
  size_t bytes = static_cast<size_t>(p.width) * p.height * 8;
  if (bytes != f.bytes) {
    if (videoBytes_ - f.bytes + bytes > kMaxVideoBytes) {
      ctx_->Note(swf::Note::kUnsupported, "limit: videos past " + std::to_string(kMaxVideoBytes >> 20) + " MB in all are not drawn");
      f.refused = true;
      videoBytes_ -= f.bytes;
      f.decoder.reset();
      return nullptr;
    }
    videoBytes_ = videoBytes_ - f.bytes + bytes;
    f.bytes = bytes;
  }
  f.image.pixels = p.pixels.data();
  f.image.width = p.width;
  f.image.height = p.height;
  f.image.stride = p.width;
  return &f.image;
}

const text::EditLayout& Dictionary::Layout(const TextField& field) {
  if (field.laidOut != field.version || field.laidFonts != fontGeneration_) {
    ReadFonts();
    text::LayoutParagraphs(field.format, field.paras, this, device_.get(), &field.layout);
    field.laidOut = field.version;
    field.laidFonts = fontGeneration_;
  }
  return field.layout;
}

}  // namespace display
