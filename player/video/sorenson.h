// Sorenson H.263: the picture header of the format, then the macroblocks of
// H.263's baseline (no groups of blocks): I, P and disposable frames, one or
// four half-pel vectors per macroblock with median prediction and the
// picture's edges extended, the 8x8 inverse DCT. Internal to player/video.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video.h"

namespace player {
namespace video {

// The variable-length codes, each (length << 12 | code), in the order of
// their symbols; exposed for the tests of their shape.
struct CodeTable {
  const uint16_t* codes;
  int count;
};
CodeTable McbpcIntraCodes();  // 8 codes, then stuffing
CodeTable McbpcInterCodes();  // 20 codes (type * 4 + CBPC), then stuffing
CodeTable CbpyCodes();        // 16, by the intra pattern
CodeTable MvdCodes();         // magnitudes 0..32 in half pixels, a sign bit after all but 0
CodeTable TcoefCodes();       // 102 (last, run, level) events, then escape; a sign bit after each event

class SorensonDecoder {
 public:
  bool Decode(const uint8_t* data, size_t size, Picture* out, const char** why);
  void Reset() { haveRef_ = false; }

 private:
  struct Planes {
    int w = 0, h = 0;  // luma, whole macroblocks
    std::vector<uint8_t> y, cb, cr;
  };
  bool Macroblocks(class BitReader& r, bool inter, int version, int quant, const char** why);
  Planes ref_, cur_;
  bool haveRef_ = false;
  int width_ = 0, height_ = 0;
  std::vector<int16_t> mvs_;  // per 8x8 luma block: x, y in half pixels
};

}  // namespace video
}  // namespace player
