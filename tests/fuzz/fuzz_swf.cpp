// libFuzzer target for the movie stand-in's SWF reader and renderer: any
// bytes either read as a movie or give a reason; a movie that reads draws
// its first, second and last frames in every scale mode on a small canvas,
// leaving black everything outside the movie's frame. An uncompressed movie
// that reads must read the same once compressed.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "swf_movie.h"
#include "swf_render.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_swf: %s\n", what);
  std::abort();
}

void DrawFrames(const swf::Movie& m) {
  const int w = 48, h = 36;
  std::vector<uint32_t> px(w * h);
  int frames = static_cast<int>(m.timeline.frames.size());
  for (int mode = 0; mode < 3; ++mode) {
    for (int frame : {0, 1, frames - 1}) {
      std::fill(px.begin(), px.end(), 0xABCDEFu);
      swf::Render(m, frame, mode, swf::Rgba{0, 160, 80, 255}, swf::Canvas{px.data(), w, h});
      swf::View v = swf::MakeView(m.frame, w, h, mode);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bool inside = x >= v.left && x < v.right && y >= v.top && y < v.bottom;
          if (!inside && px[y * w + x] != 0) Fail("drew outside the movie's frame");
          if (px[y * w + x] == 0xABCDEFu && inside) Fail("left a pixel of the frame undrawn");
        }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  swf::Movie m;
  std::string why;
  if (!swf::ReadMovie(data, size, &m, &why)) {
    if (why.empty()) Fail("refused without a reason");
    return 0;
  }
  if (m.timeline.frames.empty()) Fail("a movie without frames");
  DrawFrames(m);
  if (size >= 8 && data[0] == 'F') {
    // The same body compressed, with its real length declared.
    std::vector<uint8_t> packed(data, data + 8);
    uint32_t length = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) packed[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    packed[0] = 'C';
    uLongf n = compressBound(static_cast<uLong>(size - 8));
    packed.resize(8 + n);
    if (compress(packed.data() + 8, &n, data + 8, static_cast<uLong>(size - 8)) != Z_OK) Fail("zlib");
    packed.resize(8 + n);
    swf::Movie c;
    if (!swf::ReadMovie(packed.data(), packed.size(), &c, &why)) Fail("the compressed copy does not read");
    if (c.timeline.frames.size() != m.timeline.frames.size() || c.shapes.size() != m.shapes.size() ||
        c.sprites.size() != m.sprites.size() || c.frame.xmax != m.frame.xmax || c.frameRate != m.frameRate)
      Fail("the compressed copy reads differently");
  }
  return 0;
}
