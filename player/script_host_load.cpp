// Loading for the movie's scripts: loadMovie, loadMovieNum and
// MovieClipLoader bring a picture (JPEG, PNG, GIF) from beside the movie
// into a clip or level; attachBitmap shows a BitmapData. The machine
// decides when (a frame after the call) and checks paths; this side reads
// the file and changes the display.
#include <algorithm>

#include "attached.h"
#include "bitmap.h"
#include "canvas.h"
#include "dictionary.h"
#include "draw.h"
#include "script_host.h"
#include "swf_movie.h"

namespace player {

namespace {

// The depth a loaded picture takes in its clip (below every script depth).
const uint16_t kPictureDepth = 1;

// Movies loaded into movies loaded into ...: how deep, and what all the
// movies loaded in a run may hold (their files' bytes).
const int kMaxLoadNesting = 8;
const size_t kMaxLoadedBytes = size_t(64) << 20;

// A loaded picture, decoded as the movie's own JPEG/PNG/GIF bitmaps are.
bool DecodePicture(const std::string& bytes, display::Picture* out, std::string* why) {
  std::vector<uint8_t> body(2, 0);  // a character id, then the image
  body.insert(body.end(), bytes.begin(), bytes.end());
  bitmap::Image image;
  if (!bitmap::Decode(bitmap::kDefineBitsJpeg2, body.data(), body.size(), nullptr, 0, &image, nullptr, why)) return false;
  out->Set(image.width, image.height);
  const uint8_t* p = image.rgba.data();
  for (size_t i = 0; i < out->pixels.size(); ++i, p += 4)
    out->pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                     static_cast<uint32_t>(p[1]) << 8 | p[2];
  return true;
}

bool IsPicture(const std::string& b) {
  auto at = [&](size_t i) { return i < b.size() ? static_cast<uint8_t>(b[i]) : 0; };
  return (at(0) == 0xFF && at(1) == 0xD8) || (at(0) == 0x89 && b.compare(1, 3, "PNG") == 0) ||
         b.compare(0, 4, "GIF8") == 0;
}

bool IsMovie(const std::string& b) {
  return b.size() >= 8 && (b.compare(0, 3, "FWS") == 0 || b.compare(0, 3, "CWS") == 0 || b.compare(0, 3, "ZWS") == 0);
}

// A location as the Flash Player shows it in _url: addresses as they are,
// a local path as a file:/// URL with forward slashes, the drive's colon as
// "|" (C:\Saver\a.swf: file:///C|/Saver/a.swf) and spaces as %20.
std::string FileUrl(const std::string& location) {
  if (location.empty() || location.find("://") != std::string::npos) return location;
  std::string path;
  for (char ch : location) {
    if (ch == '\\') path += '/';
    else if (ch == ' ') path += "%20";
    else path += ch;
  }
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) return "file:///" + path.substr(0, 1) + "|" + path.substr(2);
  if (path.compare(0, 2, "//") == 0) return "file:" + path;  // a share: file://server/share/...
  return "file://" + std::string(path[0] == '/' ? "" : "/") + path;
}

// A BitmapData's straight ARGB as premultiplied pixels.
void CopyBitmap(const avm1::Bitmap& b, display::Picture* out) {
  int w = std::max(0, b.width), h = std::max(0, b.height);
  if (static_cast<size_t>(w) * static_cast<size_t>(h) > b.argb.size()) w = h = 0;
  if (out->image.width != w || out->image.height != h) out->Set(w, h);
  for (size_t i = 0; i < out->pixels.size(); ++i) {
    uint32_t c = b.argb[i];
    uint32_t a = b.transparent ? c >> 24 : 255;
    auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
    out->pixels[i] = a << 24 | m(c >> 16 & 255) << 16 | m(c >> 8 & 255) << 8 | m(c & 255);
  }
}

}  // namespace

struct ScriptHost::LoadedMovie {
  swf::Movie movie;
  display::Context notes;  // its drawing's notes go to the movie's own
  std::unique_ptr<display::Dictionary> dict;
};

display::Dictionary* ScriptHost::DictOf(const display::Clip* clip) const {
  const swf::Movie* own = clip ? clip->movie() : nullptr;
  if (own && own != movie_)
    for (const auto& m : loaded_)
      if (&m->movie == own) return m->dict.get();
  return dict_;
}

void ScriptHost::SetFontProvider(text::FontProvider* fonts) {
  fonts_ = fonts;
  for (auto& m : loaded_) m->dict->SetFontProvider(fonts);
}

avm1::ClipId ScriptHost::Level(int n) {
  if (n == 0) return 1;
  return IdOf(stage_->Level(n));
}

int ScriptHost::LevelOf(avm1::ClipId clip) {
  display::Clip* c = ClipOf(clip);
  for (auto& kv : stage_->levels())
    if (kv.second.get() == c) return kv.first;
  return 0;
}

void ScriptHost::SetUrl(const std::string& location) { url_ = FileUrl(location); }

std::string ScriptHost::Url(avm1::ClipId clip) {
  // A loaded movie's clips tell the file it came from (a path relative to
  // the main movie's folder), as an address beside the main movie's.
  for (display::Clip* c = ClipOf(clip); c; c = c->parent) {
    auto it = urls_.find(c);
    if (it == urls_.end()) continue;
    size_t slash = url_.rfind('/');
    std::string file;
    for (char ch : it->second) file += ch == ' ' ? std::string("%20") : std::string(1, ch == '\\' ? '/' : ch);
    return (slash == std::string::npos ? std::string() : url_.substr(0, slash + 1)) + file;
  }
  return url_;
}

bool ScriptHost::LoadSwf(avm1::ClipId clip, display::Clip* c, const std::string& path, const std::string& bytes) {
  int depth = 1;
  for (display::Clip* p = c; p; p = p->parent)
    if (urls_.count(p) && p != c) ++depth;
  if (depth > kMaxLoadNesting) {
    Note(swf::Note::kUnsupported, "limit: movies loaded more than " + std::to_string(kMaxLoadNesting) + " deep are not loaded");
    return false;
  }
  if (loadedBytes_ + bytes.size() > kMaxLoadedBytes) {
    Note(swf::Note::kUnsupported, "limit: loaded movies past " + std::to_string(kMaxLoadedBytes >> 20) + " MB are not loaded");
    return false;
  }
  std::shared_ptr<LoadedMovie> m(new LoadedMovie);
  std::string why;
  if (!swf::ReadMovie(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &m->movie, &why)) {
    Note(swf::Note::kPartial, "scripts: " + path + " is not a movie the player reads" + (why.empty() ? "" : ": " + why));
    return false;
  }
  m->notes.notes = notes_;
  m->dict.reset(new display::Dictionary(&m->movie, &m->notes));
  m->dict->SetFontProvider(fonts_);
  loadedBytes_ += bytes.size();
  Empty(clip, c);
  vm_.ClipRemoved(clip);
  c->Load(&m->movie, m->dict.get());
  urls_[c] = path;
  SoundMovieLoaded(&m->movie);
  loadInits_.push_back({clip, &m->movie});
  loaded_.push_back(std::move(m));
  return true;
}

void ScriptHost::RunLoadInits() {
  // A loaded movie's DoInitAction, before its first frame's actions.
  std::vector<std::pair<avm1::ClipId, const swf::Movie*>> work;
  work.swap(loadInits_);
  for (auto& w : work) {
    display::Clip* c = ClipOf(w.first);
    if (!c || c->movie() != w.second) continue;
    for (auto& ia : w.second->initActions) Run(CodeOf(ia.second, w.second), w.first, "DoInitAction");
  }
}

bool ScriptHost::LoadMovie(avm1::ClipId clip, int level, const std::string& path) {
  display::Clip* c = nullptr;
  if (clip) {
    c = ClipOf(clip);
  } else if (level == 0) {
    c = &stage_->mutableRoot();
    clip = 1;
  }
  std::string bytes;
  if (!ReadFile(path, &bytes)) return false;
  if (!c && level > 0) {
    // A new level, or the one there made anew (its clips go first).
    if (display::Clip* old = stage_->Level(level)) Empty(IdOf(old), old);
    c = stage_->AddLevel(level);
    clip = IdOf(c);
  }
  if (!c) return false;
  if (IsMovie(bytes)) return LoadSwf(clip, c, path, bytes);
  std::shared_ptr<display::Picture> pic(new display::Picture);
  std::string why;
  if (!IsPicture(bytes) || !DecodePicture(bytes, pic.get(), &why)) {
    Note(swf::Note::kPartial, "scripts: " + path + " is not a picture the player reads" + (why.empty() ? "" : ": " + why));
    return false;
  }
  // The clip's content goes; the picture is all it shows, from its origin.
  // Its script properties go too: the clip is a new object to the scripts.
  Empty(clip, c);
  vm_.ClipRemoved(clip);
  display::Instance* in = c->AddInstance(kPictureDepth, 0, "");
  if (!in) return false;
  in->clip.reset();
  in->kind = display::Instance::kBitmap;
  in->picture = pic;
  return true;
}

void ScriptHost::Empty(avm1::ClipId clip, display::Clip* c) {
  std::vector<avm1::ClipId> gone;
  CollectTree(c, &gone);
  for (avm1::ClipId id : gone)
    if (id != clip) vm_.ClipRemoved(id);
  SoundEmptied(clip, c);
  c->Unload();
  urls_.erase(c);
  ForgetFields();
}

void ScriptHost::UnloadMovie(avm1::ClipId clip) {
  display::Clip* c = ClipOf(clip);
  if (!c) return;
  Empty(clip, c);
  urls_.erase(c);
  for (auto& kv : stage_->levels())
    if (kv.second.get() == c) {
      stage_->RemoveLevel(kv.first);  // unloadMovieNum: the level goes
      break;
    }
}

void ScriptHost::AttachBitmapData(avm1::ClipId clip, std::shared_ptr<avm1::Bitmap> bitmap, int depth,
                                  const std::string& snapping, bool smoothing) {
  display::Clip* c = ClipOf(clip);
  if (!c || !bitmap || depth < -16384 || depth + 16384 > 65535) return;
  display::Instance* in = c->AddInstance(static_cast<uint16_t>(depth + 16384), 0, "");
  if (!in) return;
  in->clip.reset();
  in->kind = display::Instance::kBitmap;
  std::shared_ptr<display::Picture> pic(new display::Picture);
  pic->smoothing = smoothing;
  pic->snapping = snapping == "never" ? 0 : snapping == "always" ? 2 : 1;
  CopyBitmap(*bitmap, pic.get());
  in->picture = pic;
  Shown s;
  s.picture = pic;
  s.bitmap = bitmap;
  s.version = bitmap->version;
  shown_.push_back(s);
}

void ScriptHost::DrawClipToBitmap(avm1::Bitmap* bitmap, avm1::ClipId clip) {
  // The clip's content from its own origin, one pixel per twenty twips,
  // over what the bitmap holds.
  display::Clip* c = ClipOf(clip);
  if (!c || !bitmap || !dict_ || bitmap->width <= 0 || bitmap->height <= 0 ||
      bitmap->argb.size() < static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height))
    return;
  swf::Matrix m;
  m.a = m.d = 1 / 20.0;
  std::vector<display::DrawItem> items;
  stage_->CollectClip(*c, m, &items);
  render::Canvas canvas;
  if (!canvas.Reset(bitmap->width, bitmap->height, 0)) return;
  display::Context notes;
  notes.notes = notes_;
  display::DrawList(items, &canvas, dict_, &notes);
  const render::Pixel* src = canvas.Pixels();
  for (size_t i = 0; i < static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height); ++i) {
    uint32_t s = src[i], d = bitmap->argb[i];
    uint32_t sa = s >> 24, da = bitmap->transparent ? d >> 24 : 255;
    // Premultiplied source over the straight destination.
    uint32_t oa = sa + da * (255 - sa) / 255;
    auto ch = [&](int shift) {
      uint32_t sc = s >> shift & 255, dc = d >> shift & 255;
      uint32_t pre = sc + dc * da * (255 - sa) / (255 * 255);
      return oa ? std::min<uint32_t>(255, (pre * 255 + oa / 2) / oa) : 0;
    };
    uint32_t r = ch(16), g = ch(8), b = ch(0);
    bitmap->argb[i] = (bitmap->transparent ? oa : 255) << 24 | r << 16 | g << 8 | b;
  }
  ++bitmap->version;
}

void ScriptHost::SyncPictures() {
  // What scripts drew into an attached BitmapData this frame shows now.
  for (size_t i = 0; i < shown_.size();) {
    std::shared_ptr<display::Picture> pic = shown_[i].picture.lock();
    if (!pic) {
      shown_.erase(shown_.begin() + static_cast<long>(i));
      continue;
    }
    if (shown_[i].version != shown_[i].bitmap->version) {
      CopyBitmap(*shown_[i].bitmap, pic.get());
      shown_[i].version = shown_[i].bitmap->version;
    }
    ++i;
  }
}

}  // namespace player
