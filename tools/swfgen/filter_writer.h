// Writes the surface filters of PlaceObject3 (the list's bytes, for
// PlaceOptions::filters) and DefineScalingGrid, for test movies.
#pragma once
#include <cstdint>
#include <vector>

#include "swf_writer.h"

namespace swfw {

// Where a bevel or gradient filter draws.
enum class FilterPlace { kOuter, kInner, kFull };

// The blur, offset and strength most filters share; angle in radians.
struct FilterLook {
  double blurX = 0, blurY = 0;
  double angle = 0, distance = 0;
  double strength = 1;
  int passes = 1;
  FilterPlace place = FilterPlace::kInner;
  bool knockout = false;
};

class FilterList {
 public:
  // r' = m[0] r + m[1] g + m[2] b + m[3] a + m[4], and so on by rows.
  FilterList& ColorMatrix(const std::vector<float>& m);
  // matrix: columns x rows, rows in order.
  FilterList& Convolution(int columns, int rows, const std::vector<float>& matrix, float divisor, float bias,
                          Color outside, bool clamp, bool preserveAlpha);
  FilterList& Bevel(Color shadow, Color highlight, const FilterLook& look);
  FilterList& GradientGlow(const std::vector<Stop>& stops, const FilterLook& look);
  FilterList& GradientBevel(const std::vector<Stop>& stops, const FilterLook& look);
  // The count, then the records.
  std::vector<uint8_t> Bytes() const;

 private:
  void Gradient(int kind, const std::vector<Stop>& stops, const FilterLook& look);
  void Tail(const FilterLook& look);
  int count_ = 0;
  std::vector<uint8_t> body_;
};

// A DefineScalingGrid body (tag 78): the centre of character's grid, twips.
std::vector<uint8_t> ScalingGrid(uint16_t character, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);

}  // namespace swfw

namespace swfw {

// A movie of every filter kind, each on a square of its own in a grid, and
// a 9-slice panel (rounded corners, a border) growing and shrinking over
// frames: for looking at the filters and for fuzzing the code that draws them.
Tags EffectsMovie(int width, int height, int frames);

}  // namespace swfw
