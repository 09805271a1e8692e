// Embedded video: the frames of a DefineVideoStream decoded one after the
// other into opaque pixels. Sorenson H.263 (I, P and disposable frames,
// half-pel motion, four vectors per macroblock) and Screen Video (zlib
// blocks). Every read is bounded and frame sizes are capped, so any bytes
// give either a picture or a one-line reason. Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace player {
namespace video {

enum Codec : uint8_t { kSorenson = 2, kScreen = 3, kVp6 = 4, kVp6Alpha = 5, kScreen2 = 6 };
const char* CodecName(int codec);
bool CodecDecoded(int codec);

// Frames wider or taller than this are refused.
constexpr int kMaxSide = 2048;

enum FrameKind { kKeyFrame, kInterFrame, kDisposableFrame, kDamagedFrame };
// What a frame is, from its first bytes: a key frame needs no frame before
// it; a disposable one is no reference for the frames after it.
FrameKind KindOf(int codec, const uint8_t* data, size_t size);

// A picture: 0xFFRRGGBB per pixel, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

class SorensonDecoder;

class Decoder {
 public:
  explicit Decoder(int codec);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  // Decodes the next frame. On failure the picture is as before and *why
  // says what is wrong with the frame.
  bool Decode(const uint8_t* data, size_t size, const char** why);
  // Forgets the frames before (the next one should be a key frame).
  void Reset();
  const Picture& picture() const { return picture_; }

 private:
  bool DecodeScreen(const uint8_t* data, size_t size, const char** why);
  int codec_;
  Picture picture_;
  std::unique_ptr<SorensonDecoder> sorenson_;
};

// BT.601 studio-range YCbCr to 0xFFRRGGBB.
uint32_t YuvToRgb(int y, int cb, int cr);

}  // namespace video
}  // namespace player
