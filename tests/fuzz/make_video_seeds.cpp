// Seeds for fuzz_video: frame runs from the test movies' video writer (a
// Sorenson key frame with inter, disposable and coefficient-bearing frames
// in both bit stream versions; Screen Video key and inter frames), in the
// target's layout.
#include <cstdio>
#include <string>
#include <vector>

#include "video_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Add(Bytes* run, const Bytes& frame) {
  run->push_back(static_cast<uint8_t>(frame.size()));
  run->push_back(static_cast<uint8_t>(frame.size() >> 8));
  run->insert(run->end(), frame.begin(), frame.end());
}

bool Write(const std::string& dir, const char* name, const Bytes& b) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_video_seeds: cannot write %s\n", path.c_str());
  return ok;
}

Bytes Sorenson(int version) {
  using F = swfw::SorensonFrame;
  Bytes run = {0};
  F i(48, 32, F::kIntra, 5, version);
  for (int mb = 0; mb < 6; ++mb) {
    int dc[6] = {30 + mb * 20, 60 + mb * 10, 90, 120, 100 + mb * 5, 255};
    i.Intra(dc, mb % 6, {{1, 2}, {5, -1}, {20, 90}});
  }
  Add(&run, i.Bytes());
  F p(48, 32, F::kInter, 5, version);
  p.Skip();
  p.Inter(3, -2);
  p.Inter(-32, 1);
  int dc[6] = {200, 180, 160, 140, 90, 240};
  p.Intra(dc, 2, {{3, 1}});
  p.Inter(1, 1);
  p.Skip();
  Add(&run, p.Bytes());
  F d(48, 32, F::kDisposable, 9, version);
  for (int mb = 0; mb < 6; ++mb) d.Inter(mb - 3, 3 - mb);
  Add(&run, d.Bytes());
  return run;
}

Bytes Screen() {
  Bytes run = {1};
  std::vector<uint32_t> rgb(40 * 20);
  for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<uint32_t>(k * 0x010203);
  Add(&run, swfw::ScreenVideoFrame(40, 20, 16, 16, rgb));
  for (uint32_t& c : rgb) c ^= 0xFFFFFF;
  Add(&run, swfw::ScreenVideoFrame(40, 20, 16, 16, rgb, {true, false, true, false, true, false}));
  Add(&run, swfw::ScreenVideoFrame(40, 20, 32, 16, rgb));
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_video_seeds DIR\n");
    return 2;
  }
  bool ok = Write(argv[1], "sorenson0", Sorenson(0)) && Write(argv[1], "sorenson1", Sorenson(1)) &&
            Write(argv[1], "screen", Screen());
  return ok ? 0 : 1;
}
