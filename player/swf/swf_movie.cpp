#include "swf_movie.h"

#include <zlib.h>

#include <algorithm>

#include "swf_bits.h"
#include "video.h"

namespace swf {

Matrix Multiply(const Matrix& o, const Matrix& i) {
  Matrix m;
  m.a = o.a * i.a + o.c * i.b;
  m.b = o.b * i.a + o.d * i.b;
  m.c = o.a * i.c + o.c * i.d;
  m.d = o.b * i.c + o.d * i.d;
  m.tx = o.a * i.tx + o.c * i.ty + o.tx;
  m.ty = o.b * i.tx + o.d * i.ty + o.ty;
  return m;
}

bool Invert(const Matrix& m, Matrix* out) {
  double det = m.a * m.d - m.b * m.c;
  if (!(det > 1e-12 || det < -1e-12)) return false;
  Matrix r;
  r.a = m.d / det;
  r.b = -m.b / det;
  r.c = -m.c / det;
  r.d = m.a / det;
  r.tx = -(r.a * m.tx + r.c * m.ty);
  r.ty = -(r.b * m.tx + r.d * m.ty);
  *out = r;
  return true;
}

namespace {

uint8_t Channel(int value, int mul, int add) {
  long v = static_cast<long>(value) * mul / 256 + add;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

int ClampTerm(long v) { return static_cast<int>(v < -65536 ? -65536 : v > 65536 ? 65536 : v); }

}  // namespace

Rgba ColorTransform::Apply(Rgba c) const {
  Rgba r;
  r.r = Channel(c.r, mulR, addR);
  r.g = Channel(c.g, mulG, addG);
  r.b = Channel(c.b, mulB, addB);
  r.a = Channel(c.a, mulA, addA);
  return r;
}

ColorTransform Concat(const ColorTransform& o, const ColorTransform& i) {
  // o(i(c)) = (c * im + ia) * om + oa, in 8.8 fixed point.
  ColorTransform r;
  r.mulR = ClampTerm(static_cast<long>(o.mulR) * i.mulR / 256);
  r.mulG = ClampTerm(static_cast<long>(o.mulG) * i.mulG / 256);
  r.mulB = ClampTerm(static_cast<long>(o.mulB) * i.mulB / 256);
  r.mulA = ClampTerm(static_cast<long>(o.mulA) * i.mulA / 256);
  r.addR = ClampTerm(static_cast<long>(i.addR) * o.mulR / 256 + o.addR);
  r.addG = ClampTerm(static_cast<long>(i.addG) * o.mulG / 256 + o.addG);
  r.addB = ClampTerm(static_cast<long>(i.addB) * o.mulB / 256 + o.addB);
  r.addA = ClampTerm(static_cast<long>(i.addA) * o.mulA / 256 + o.addA);
  return r;
}


void Movie::AddNote(Note::Level level, const std::string& text) {
  for (const Note& n : notes)
    if (n.text == text) return;
  if (notes.size() >= 200) return;  // a hostile movie's notes stay readable
  Note n;
  n.level = level;
  n.text = text;
  notes.push_back(n);
}

Rect ReadRect(Reader& r) {
  r.Align();
  int n = static_cast<int>(r.U(5));
  Rect rect;
  rect.xmin = r.S(n);
  rect.xmax = r.S(n);
  rect.ymin = r.S(n);
  rect.ymax = r.S(n);
  r.Align();
  return rect;
}

Rgba ReadColor(Reader& r, bool alpha) {
  Rgba c;
  c.r = r.U8();
  c.g = r.U8();
  c.b = r.U8();
  c.a = alpha ? r.U8() : 255;
  return c;
}

Matrix ReadMatrix(Reader& r) {
  r.Align();
  Matrix m;
  if (r.U(1)) {
    int n = static_cast<int>(r.U(5));
    m.a = r.S(n) / 65536.0;
    m.d = r.S(n) / 65536.0;
  }
  if (r.U(1)) {
    int n = static_cast<int>(r.U(5));
    m.b = r.S(n) / 65536.0;
    m.c = r.S(n) / 65536.0;
  }
  int n = static_cast<int>(r.U(5));
  m.tx = r.S(n);
  m.ty = r.S(n);
  r.Align();
  return m;
}

ColorTransform ReadColorTransform(Reader& r, bool alpha) {
  r.Align();
  ColorTransform t;
  bool add = r.U(1) != 0, mul = r.U(1) != 0;
  int n = static_cast<int>(r.U(4));
  if (mul) {
    t.mulR = r.S(n);
    t.mulG = r.S(n);
    t.mulB = r.S(n);
    if (alpha) t.mulA = r.S(n);
  }
  if (add) {
    t.addR = r.S(n);
    t.addG = r.S(n);
    t.addB = r.S(n);
    if (alpha) t.addA = r.S(n);
  }
  r.Align();
  return t;
}

std::string ReadString(Reader& r) {
  std::string s;
  for (;;) {
    if (r.left() == 0) break;
    uint8_t c = r.U8();
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

namespace {

enum TagCode {
  kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5,
  kDefineBits = 6, kDefineButton = 7, kJpegTables = 8, kSetBackgroundColor = 9,
  kDefineFont = 10, kDefineText = 11, kDoAction = 12, kDefineFontInfo = 13,
  kDefineSound = 14, kStartSound = 15, kDefineButtonSound = 17, kSoundStreamHead = 18,
  kSoundStreamBlock = 19, kDefineBitsLossless = 20, kDefineBitsJpeg2 = 21,
  kDefineShape2 = 22, kDefineButtonCxform = 23, kProtect = 24, kPlaceObject2 = 26,
  kRemoveObject2 = 28, kDefineShape3 = 32, kDefineText2 = 33, kDefineButton2 = 34,
  kDefineBitsJpeg3 = 35, kDefineBitsLossless2 = 36, kDefineEditText = 37,
  kDefineSprite = 39, kProductInfo = 41, kFrameLabel = 43, kSoundStreamHead2 = 45,
  kDefineMorphShape = 46, kDefineFont2 = 48, kExportAssets = 56, kImportAssets = 57,
  kEnableDebugger = 58, kDoInitAction = 59, kDefineVideoStream = 60, kVideoFrame = 61,
  kDefineFontInfo2 = 62, kDebugId = 63, kEnableDebugger2 = 64, kScriptLimits = 65,
  kSetTabIndex = 66, kFileAttributes = 69, kPlaceObject3 = 70, kImportAssets2 = 71,
  kDoAbcOld = 72, kDefineFontAlignZones = 73, kCsmTextSettings = 74, kDefineFont3 = 75,
  kSymbolClass = 76, kMetadata = 77, kDefineScalingGrid = 78, kDoAbc = 82,
  kDefineShape4 = 83, kDefineMorphShape2 = 84, kDefineSceneAndFrameLabelData = 86,
  kDefineBinaryData = 87, kDefineFontName = 88, kStartSound2 = 89, kDefineBitsJpeg4 = 90,
  kDefineFont4 = 91,
};

constexpr uint32_t kAs3Flag = 0x08;  // FileAttributes: the movie's scripts are ActionScript 3

bool ReadPlace(Reader& r, int code, int swfVersion, PlaceOp* op) {
  if (code == kPlaceObject) {
    op->hasCharacter = true;
    op->character = r.U16();
    op->depth = r.U16();
    op->hasMatrix = true;
    op->matrix = ReadMatrix(r);
    if (r.ok() && r.left() > 0) {
      op->hasColor = true;
      op->color = ReadColorTransform(r, false);
    }
    return r.ok();
  }
  uint8_t flags = r.U8();
  uint8_t flags3 = code == kPlaceObject3 ? r.U8() : 0;
  op->depth = r.U16();
  op->move = (flags & 1) != 0;
  if ((flags3 & 0x08) || ((flags3 & 0x10) && (flags & 2))) op->className = ReadString(r);
  if (flags & 2) {
    op->hasCharacter = true;
    op->character = r.U16();
  }
  if (flags & 4) {
    op->hasMatrix = true;
    op->matrix = ReadMatrix(r);
  }
  if (flags & 8) {
    op->hasColor = true;
    op->color = ReadColorTransform(r, true);
  }
  if (flags & 0x10) {
    op->hasRatio = true;
    op->ratio = r.U16();
  }
  if (flags & 0x20) {
    op->hasName = true;
    op->name = ReadString(r);
  }
  if (flags & 0x40) {
    op->hasClipDepth = true;
    op->clipDepth = r.U16();
  }
  if (flags3 & 0x01) {
    op->hasFilters = true;
    if (!ReadFilters(r, &op->filters)) return false;
  }
  if (flags3 & 0x02) {
    op->hasBlend = true;
    op->blend = r.U8();
    if (op->blend == 0 || op->blend > kBlendHardLight) op->blend = kBlendNormal;
  }
  if (flags3 & 0x04) {
    op->hasCache = true;
    op->cacheAsBitmap = r.U8() != 0;
  }
  if (flags3 & 0x20) {
    op->hasVisible = true;
    op->visible = r.U8() != 0;
  }
  if (flags3 & 0x40) {
    op->hasOpaqueBackground = true;
    op->opaqueBackground = ReadColor(r, true);
  }
  if ((flags & 0x80) && swfVersion >= 5) op->clipActions = r.Rest();
  return r.ok();
}

bool ReadButton(Reader& r, int code, const Movie& m, Button* b) {
  b->version = code == kDefineButton2 ? 2 : 1;
  size_t actionsAt = 0;
  if (b->version == 2) {
    b->trackAsMenu = (r.U8() & 1) != 0;
    size_t base = r.pos();
    uint16_t offset = r.U16();
    actionsAt = offset ? base + offset : 0;
  }
  for (;;) {
    uint8_t flags = r.U8();
    if (!r.ok()) return false;
    if (flags == 0) break;
    ButtonRecord rec;
    rec.states = flags & 15;
    rec.character = r.U16();
    rec.depth = r.U16();
    rec.matrix = ReadMatrix(r);
    if (b->version == 2) {
      rec.color = ReadColorTransform(r, true);
      if ((flags & 0x10) && !ReadFilters(r, &rec.filters)) return false;
      if (flags & 0x20) {
        rec.blend = r.U8();
        if (rec.blend == 0 || rec.blend > kBlendHardLight) rec.blend = kBlendNormal;
      }
    }
    if (!r.ok()) return false;
    if (b->records.size() < 1024) b->records.push_back(rec);
  }
  if (b->version == 1 || actionsAt >= r.pos()) {
    if (b->version == 2 && actionsAt > r.pos()) r.Skip(actionsAt - r.pos());
    if (r.ok()) b->actions = r.Rest();
  }
  (void)m;
  return true;
}

const char* TagName(int code) {
  switch (code) {
    case kDefineSound: return "DefineSound";
    case kStartSound: return "StartSound";
    case kStartSound2: return "StartSound2";
    case kDefineButtonSound: return "DefineButtonSound";
    case kSoundStreamHead: return "SoundStreamHead";
    case kSoundStreamHead2: return "SoundStreamHead2";
    case kSoundStreamBlock: return "SoundStreamBlock";
    case kDefineVideoStream: return "DefineVideoStream";
    case kVideoFrame: return "VideoFrame";
    case kDefineScalingGrid: return "DefineScalingGrid";
    case kDefineFont4: return "DefineFont4";
    case kDefineBinaryData: return "DefineBinaryData";
    case kImportAssets: return "ImportAssets";
    case kImportAssets2: return "ImportAssets2";
    default: return "";
  }
}

class TagReader {
 public:
  TagReader(Movie* m, std::string* why) : m_(m), why_(why) {}

  // Reads tags up to End or the end of the bytes into tl; sprites take only
  // the control tags.
  bool Run(Reader& r, Timeline* tl, bool inSprite) {
    Frame frame;
    bool full = false;
    while (r.left() > 0) {
      uint16_t head = r.U16();
      int code = head >> 6;
      size_t len = head & 0x3F;
      if (len == 0x3F) len = r.U32();
      if (!r.ok() || len > r.left()) return Fail("damaged: a tag runs past the end of the file");
      Reader body(r.here(), len);
      r.Skip(len);
      if (code == kEnd) break;
      if (code == kShowFrame) {
        if (tl->frames.size() >= kMaxFramesPerTimeline) {
          if (!full) m_->AddNote(Note::kPartial, "limit: a timeline of more than " + std::to_string(kMaxFramesPerTimeline) + " frames is cut there");
          full = true;
          frame = Frame();
          continue;
        }
        tl->frames.push_back(std::move(frame));
        frame = Frame();
        continue;
      }
      if (full) continue;
      if (!Tag(code, body, &frame, inSprite)) return false;
    }
    if (tl->frames.empty()) tl->frames.push_back(std::move(frame));
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    if (why_) *why_ = why;
    return false;
  }
  void Skipped(int code, const char* what, Note::Level level = Note::kPartial) {
    m_->AddNote(level, std::string(TagName(code)) + ": " + what);
  }
  // A definition that cannot be read is skipped (the rest of the movie plays).
  void Damaged(const char* kind, uint16_t id, const std::string& detail) {
    m_->AddNote(Note::kUnsupported, std::string(kind) + " " + std::to_string(id) + " is damaged and not drawn" +
                                        (detail.empty() ? "" : " (" + detail + ")"));
  }
  void Raw(std::map<uint16_t, RawCharacter>* into, int code, Reader& body) {
    RawCharacter c;
    c.code = static_cast<uint16_t>(code);
    c.body = body.Rest();
    if (c.body.size() < 2) return;
    uint16_t id = static_cast<uint16_t>(c.body[0] | c.body[1] << 8);
    into->emplace(id, std::move(c));
  }

  bool Tag(int code, Reader& body, Frame* frame, bool inSprite) {
    switch (code) {
      case kPlaceObject:
      case kPlaceObject2:
      case kPlaceObject3: {
        PlaceOp op;
        if (!ReadPlace(body, code, m_->version, &op)) {
          m_->AddNote(Note::kUnsupported, "a damaged PlaceObject tag is skipped");
          return true;
        }
        frame->ops.push_back(std::move(op));
        return true;
      }
      case kRemoveObject:
      case kRemoveObject2: {
        PlaceOp op;
        op.kind = PlaceOp::kRemove;
        if (code == kRemoveObject) body.U16();
        op.depth = body.U16();
        if (body.ok()) frame->ops.push_back(op);
        return true;
      }
      case kDoAction:
        frame->actions.push_back(body.Rest());
        return true;
      case kFrameLabel:
        frame->label = ReadString(body);
        return true;
      case kStartSound:
      case kStartSound2:
      case kSoundStreamHead:
      case kSoundStreamHead2:
      case kSoundStreamBlock:
        frame->sounds.emplace_back(static_cast<uint16_t>(code), body.Rest());
        return true;
      case kVideoFrame:
        VideoFrame(body);
        return true;
      case kDoAbc:
      case kDoAbcOld:
        return Fail("refused: the movie is written in ActionScript 3 (DoABC), which needs a player of another kind");
      default:
        break;
    }
    if (inSprite) {
      if (code != kEnd) m_->AddNote(Note::kPartial, "tag " + std::to_string(code) + " inside a sprite is skipped");
      return true;
    }
    switch (code) {
      case kFileAttributes:
        m_->hasFileAttributes = true;
        m_->fileAttributes = body.U8();
        if (m_->fileAttributes & kAs3Flag)
          return Fail("refused: the movie is written in ActionScript 3 (FileAttributes), which needs a player of another kind");
        return true;
      case kSetBackgroundColor:
        if (!m_->hasBackground) {
          m_->background = ReadColor(body, false);
          m_->hasBackground = body.ok();
        }
        return true;
      case kDefineShape:
      case kDefineShape2:
      case kDefineShape3:
      case kDefineShape4: {
        uint16_t id = body.U16();
        Shape s;
        int version = code == kDefineShape ? 1 : code == kDefineShape2 ? 2 : code == kDefineShape3 ? 3 : 4;
        std::string detail;
        if (!ReadShapeBody(body, version, &s, &detail)) {
          Damaged("shape", id, detail);
          return true;
        }
        if (edges_ + s.edges.size() > kMaxEdgesTotal) {
          m_->AddNote(Note::kUnsupported, "limit: shapes past " + std::to_string(kMaxEdgesTotal) + " edges in all are not drawn");
          return true;
        }
        edges_ += s.edges.size();
        m_->shapes.emplace(id, std::move(s));
        return true;
      }
      case kDefineMorphShape:
      case kDefineMorphShape2: {
        uint16_t id = body.U16();
        MorphShape ms;
        std::string detail;
        if (!ReadMorphBody(body, code == kDefineMorphShape ? 1 : 2, &ms, &detail)) {
          Damaged("morph shape", id, detail);
          return true;
        }
        if (ms.startEdges.size() != ms.endEdges.size())
          m_->AddNote(Note::kPartial, "morph shape " + std::to_string(id) + ": start and end differ in edges; the extra ones are not drawn");
        size_t n = ms.startEdges.size() + ms.endEdges.size();
        if (edges_ + n > kMaxEdgesTotal) {
          m_->AddNote(Note::kUnsupported, "limit: shapes past " + std::to_string(kMaxEdgesTotal) + " edges in all are not drawn");
          return true;
        }
        edges_ += n;
        m_->morphs.emplace(id, std::move(ms));
        return true;
      }
      case kDefineSprite: {
        uint16_t id = body.U16();
        Sprite s;
        s.declaredFrames = body.U16();
        if (!body.ok()) return true;
        Reader tags(body.here(), body.left());
        std::string saved = why_ ? *why_ : std::string();
        if (!Run(tags, &s.timeline, true)) {
          if (why_ && why_->compare(0, 8, "refused:") == 0) return false;
          if (why_) *why_ = saved;
          Damaged("sprite", id, "");
          return true;
        }
        m_->sprites.emplace(id, std::move(s));
        return true;
      }
      case kDefineButton:
      case kDefineButton2: {
        uint16_t id = body.U16();
        Button b;
        if (!ReadButton(body, code, *m_, &b)) {
          Damaged("button", id, "");
          return true;
        }
        m_->buttons.emplace(id, std::move(b));
        return true;
      }
      case kDefineButtonCxform: {
        uint16_t id = body.U16();
        ColorTransform c = ReadColorTransform(body, false);
        if (body.ok()) m_->buttonColors[id] = c;
        return true;
      }
      case kDefineButtonSound:
        return true;  // buttons are never pressed in a saver
      case kJpegTables:
        if (!m_->hasJpegTables) {
          m_->jpegTables = body.Rest();
          m_->hasJpegTables = true;
        }
        return true;
      case kDefineBits:
      case kDefineBitsJpeg2:
      case kDefineBitsJpeg3:
      case kDefineBitsJpeg4:
      case kDefineBitsLossless:
      case kDefineBitsLossless2:
        Raw(&m_->bitmaps, code, body);
        return true;
      case kDefineFont:
      case kDefineFont2:
      case kDefineFont3:
        Raw(&m_->fonts, code, body);
        return true;
      case kDefineFontInfo:
      case kDefineFontInfo2: {
        RawCharacter c;
        c.code = static_cast<uint16_t>(code);
        c.body = body.Rest();
        m_->fontInfos.push_back(std::move(c));
        return true;
      }
      case kDefineText:
      case kDefineText2:
      case kDefineEditText:
        Raw(&m_->texts, code, body);
        return true;
      case kDoInitAction: {
        uint16_t id = body.U16();
        if (body.ok()) m_->initActions.emplace_back(id, body.Rest());
        return true;
      }
      case kDefineSound:
        Raw(&m_->sounds, code, body);
        return true;
      case kDefineVideoStream:
        VideoStreamTag(body);
        return true;
      case kDefineScalingGrid: {
        uint16_t id = body.U16();
        Rect grid = ReadRect(body);
        if (body.ok()) m_->scalingGrids[id] = grid;
        return true;
      }
      case kDefineFont4:
        Skipped(code, "fonts of this kind are not read");
        return true;
      case kDefineBinaryData:
        Skipped(code, "binary data is kept unread");
        return true;
      case kImportAssets:
      case kImportAssets2:
        Skipped(code, "characters from other movies are not loaded", Note::kUnsupported);
        return true;
      case kExportAssets: {
        uint16_t count = body.U16();
        for (uint16_t i = 0; i < count && body.ok(); ++i) {
          uint16_t id = body.U16();
          std::string name = ReadString(body);
          if (body.ok() && m_->exports.size() < 65536) m_->exports[name] = id;
        }
        return true;
      }
      case kScriptLimits:
        m_->maxRecursion = body.U16();
        m_->scriptTimeout = body.U16();
        return true;
      // Tags with nothing to draw or play.
      case kProtect: case kProductInfo: case kEnableDebugger:
      case kEnableDebugger2: case kDebugId: case kSetTabIndex:
      case kMetadata: case kDefineFontAlignZones: case kCsmTextSettings: case kSymbolClass:
      case kDefineSceneAndFrameLabelData: case kDefineFontName:
        return true;
      default:
        m_->AddNote(Note::kPartial, "tag " + std::to_string(code) + " is not known: skipped");
        return true;
    }
  }

  void VideoStreamTag(Reader& body) {
    uint16_t id = body.U16();
    VideoStream v;
    v.frameCount = body.U16();
    v.width = body.U16();
    v.height = body.U16();
    uint8_t flags = body.U8();
    v.deblocking = (flags >> 1) & 7;
    v.smoothing = flags & 1;
    v.codec = body.U8();
    if (!body.ok()) {
      Damaged("video", id, "");
      return;
    }
    if (!player::video::CodecDecoded(v.codec))
      m_->AddNote(Note::kUnsupported, "video " + std::to_string(id) + ": " + player::video::CodecName(v.codec) +
                                          " is not supported: not drawn");
    m_->videos.emplace(id, std::move(v));
  }
  // Frames may come before their stream in a sprite's tags: kept by id, and
  // the ones of a stream never defined are let go when drawn.
  void VideoFrame(Reader& body) {
    uint16_t id = body.U16();
    uint16_t n = body.U16();
    if (!body.ok()) return;
    std::vector<uint8_t>& f = frames_[id][n];
    f = body.Rest();
  }

 public:
  // Hands the frames to their streams once every tag is read.
  void SettleVideo() {
    for (auto& kv : frames_) {
      auto v = m_->videos.find(kv.first);
      if (v == m_->videos.end()) continue;
      for (auto& f : kv.second) v->second.frames[f.first] = std::move(f.second);
    }
    frames_.clear();
  }

 private:
  Movie* m_;
  std::string* why_;
  size_t edges_ = 0;
  std::map<uint16_t, std::map<uint16_t, std::vector<uint8_t>>> frames_;
};

bool Inflate(const uint8_t* in, size_t n, size_t want, std::vector<uint8_t>* out) {
  // Grown as the stream gives bytes, so that a declared length alone
  // allocates nothing.
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(n);
  int rc = Z_OK;
  while (rc == Z_OK && out->size() < want) {
    size_t have = out->size();
    size_t chunk = std::min<size_t>(want - have, 256 * 1024);
    out->resize(have + chunk);
    z.next_out = out->data() + have;
    z.avail_out = static_cast<uInt>(chunk);
    rc = inflate(&z, Z_NO_FLUSH);
    out->resize(have + chunk - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_out != 0) break;  // input used up
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  inflateEnd(&z);
  // Cut short or broken is damaged; a stream longer than the declared
  // length is read up to that length.
  return rc == Z_STREAM_END || (rc == Z_OK && out->size() == want);
}

}  // namespace

bool ReadMovie(const uint8_t* data, size_t size, Movie* movie, std::string* why) {
  *movie = Movie();
  if (why) why->clear();
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (size >= 3 && data[0] == 'Z' && data[1] == 'W' && data[2] == 'S')
    return fail("refused: an LZMA-compressed movie (ZWS), made for a player of another kind");
  if (size < 3 || !((data[0] == 'F' || data[0] == 'C') && data[1] == 'W' && data[2] == 'S'))
    return fail("not an SWF movie");
  if (size < 8) return fail("damaged: the file is cut short");
  movie->compressed = data[0] == 'C';
  movie->version = data[3];
  movie->fileLength = static_cast<uint32_t>(data[4] | data[5] << 8 | data[6] << 16) | static_cast<uint32_t>(data[7]) << 24;
  std::vector<uint8_t> expanded;
  const uint8_t* body = data + 8;
  size_t bodySize = size - 8;
  if (movie->compressed) {
    if (movie->fileLength < 8) return fail("damaged: the declared length is too small");
    if (movie->fileLength > kMaxMovieBytes) return fail("too large");
    if (!Inflate(body, bodySize, movie->fileLength - 8, &expanded))
      return fail("damaged: the compressed data cannot be expanded");
    body = expanded.data();
    bodySize = expanded.size();
  } else if (bodySize > kMaxMovieBytes) {
    return fail("too large");
  }
  Reader r(body, bodySize);
  movie->frame = ReadRect(r);
  movie->frameRate = r.U16();
  movie->frameCount = r.U16();
  if (!r.ok()) return fail("damaged: the file is cut short");
  if (movie->version > 10)
    movie->AddNote(Note::kInfo, "SWF version " + std::to_string(movie->version) + " is newer than 10: played as version 10");
  TagReader tags(movie, why);
  Reader rest(r.here(), r.left());
  if (!tags.Run(rest, &movie->timeline, false)) {
    if (why && why->empty()) *why = "damaged";
    return false;
  }
  tags.SettleVideo();
  return true;
}

}  // namespace swf
