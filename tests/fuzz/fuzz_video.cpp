// libFuzzer target for the video decoders. The first byte picks the codec
// (even: Sorenson H.263, odd: Screen Video); the rest is a run of frames,
// each a 16-bit little-endian length and its bytes, fed to one decoder in
// order, as a stream's frames are. A picture must stay within the limits,
// whole and opaque; a refused frame must leave the picture as it was.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "video.h"

namespace {

namespace video = player::video;

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_video: %s\n", what);
  std::abort();
}

void Check(const video::Picture& p) {
  if (p.width < 0 || p.height < 0 || p.width > video::kMaxSide || p.height > video::kMaxSide) Fail("picture size");
  if (p.pixels.size() != static_cast<size_t>(p.width) * p.height) Fail("pixels");
  for (uint32_t px : p.pixels)
    if (px >> 24 != 255) Fail("a pixel that is not opaque");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int codec = data[0] & 1 ? video::kScreen : video::kSorenson;
  video::Decoder d(codec);
  size_t at = 1;
  while (size - at >= 2) {
    size_t n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (n > size - at) n = size - at;
    video::KindOf(codec, data + at, n);
    std::vector<uint32_t> before = d.picture().pixels;
    const char* why = nullptr;
    if (!d.Decode(data + at, n, &why)) {
      if (!why || !*why) Fail("a refusal without a reason");
      if (d.picture().pixels != before) Fail("a refused frame changed the picture");
    }
    Check(d.picture());
    at += n;
  }
  return 0;
}
