#include "video.h"

#include <zlib.h>

#include <algorithm>

#include "sorenson.h"
#include "video_bits.h"

namespace player {
namespace video {

const char* CodecName(int codec) {
  switch (codec) {
    case kSorenson: return "Sorenson H.263";
    case kScreen: return "Screen Video";
    case kVp6: return "On2 VP6";
    case kVp6Alpha: return "On2 VP6 with alpha";
    case kScreen2: return "Screen Video 2";
  }
  return "an unknown codec";
}

bool CodecDecoded(int codec) { return codec == kSorenson || codec == kScreen; }

namespace {

struct ScreenHeader {
  int blockW = 0, blockH = 0, width = 0, height = 0, cols = 0, rows = 0;
};

bool ReadScreenHeader(BitReader& r, ScreenHeader* h) {
  h->blockW = (static_cast<int>(r.Get(4)) + 1) * 16;
  h->width = static_cast<int>(r.Get(12));
  h->blockH = (static_cast<int>(r.Get(4)) + 1) * 16;
  h->height = static_cast<int>(r.Get(12));
  if (!r.ok() || h->width == 0 || h->height == 0) return false;
  h->cols = (h->width + h->blockW - 1) / h->blockW;
  h->rows = (h->height + h->blockH - 1) / h->blockH;
  return true;
}

}  // namespace

FrameKind KindOf(int codec, const uint8_t* data, size_t size) {
  BitReader r(data, size);
  if (codec == kSorenson) {
    if (r.Get(17) != 1) return kDamagedFrame;
    r.Skip(13);
    uint32_t format = r.Get(3);
    if (format < 2) r.Skip(format == 0 ? 16 : 32);
    uint32_t type = r.Get(2);
    if (!r.ok() || type == 3) return kDamagedFrame;
    return type == 0 ? kKeyFrame : type == 1 ? kInterFrame : kDisposableFrame;
  }
  if (codec == kScreen) {
    ScreenHeader h;
    if (!ReadScreenHeader(r, &h)) return kDamagedFrame;
    bool every = true;
    for (long i = 0; i < static_cast<long>(h.cols) * h.rows; ++i) {
      uint32_t n = r.Get(16);
      if (!r.ok()) return kDamagedFrame;
      every = every && n > 0;
      r.Skip(static_cast<int>(n * 8));
    }
    return every ? kKeyFrame : kInterFrame;
  }
  return kDamagedFrame;
}

uint32_t YuvToRgb(int y, int cb, int cr) {
  int c = 298 * (y - 16) + 128, d = cb - 128, e = cr - 128;
  auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | clamp((c + 409 * e) >> 8) << 16 | clamp((c - 100 * d - 208 * e) >> 8) << 8 | clamp((c + 516 * d) >> 8);
}

Decoder::Decoder(int codec) : codec_(codec) {
  if (codec == kSorenson) sorenson_.reset(new SorensonDecoder);
}
Decoder::~Decoder() = default;

void Decoder::Reset() {
  if (sorenson_) sorenson_->Reset();
  picture_ = Picture();
}

bool Decoder::Decode(const uint8_t* data, size_t size, const char** why) {
  if (sorenson_) return sorenson_->Decode(data, size, &picture_, why);
  if (codec_ == kScreen) return DecodeScreen(data, size, why);
  *why = "the codec is not decoded";
  return false;
}

bool Decoder::DecodeScreen(const uint8_t* data, size_t size, const char** why) {
  auto fail = [why](const char* text) {
    *why = text;
    return false;
  };
  BitReader r(data, size);
  ScreenHeader h;
  if (!ReadScreenHeader(r, &h)) return fail("the frame header is damaged");
  if (h.width > kMaxSide || h.height > kMaxSide) return fail("the picture is larger than the limit");
  // Decoded into a copy, so that a damaged frame leaves the picture whole.
  Picture next;
  if (picture_.width == h.width && picture_.height == h.height) {
    next = picture_;
  } else {
    next.width = h.width;
    next.height = h.height;
    next.pixels.assign(static_cast<size_t>(h.width) * h.height, 0xFF000000u);
  }
  std::vector<uint8_t> block(static_cast<size_t>(h.blockW) * h.blockH * 3);
  size_t at = 4;
  // Blocks in rows from the bottom of the picture up, each row from the
  // left; the top row and the right column may be cut by the picture's edge.
  for (int row = 0; row < h.rows; ++row)
    for (int col = 0; col < h.cols; ++col) {
      if (size - at < 2) return fail("the frame is cut short");
      size_t n = static_cast<size_t>(data[at]) << 8 | data[at + 1];
      at += 2;
      if (n == 0) continue;  // unchanged
      if (n > size - at) return fail("a block runs past the end of the frame");
      int x0 = col * h.blockW, bottom = h.height - row * h.blockH;
      int bw = std::min(h.blockW, h.width - x0), bh = std::min(h.blockH, bottom);
      uLongf want = static_cast<uLongf>(bw) * bh * 3, got = want;
      int rc = uncompress(block.data(), &got, data + at, static_cast<uLong>(n));
      if (rc != Z_OK || got != want) return fail("a block does not expand to its pixels");
      at += n;
      const uint8_t* p = block.data();
      for (int y = 0; y < bh; ++y) {
        uint32_t* line = &next.pixels[static_cast<size_t>(bottom - 1 - y) * h.width + x0];
        for (int x = 0; x < bw; ++x, p += 3) line[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
    }
  picture_ = std::move(next);
  return true;
}

}  // namespace video
}  // namespace player
