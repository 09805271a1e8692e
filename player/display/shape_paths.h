// A shape's edges as the areas and strokes a renderer draws: for each fill
// style, its edges (those with the style on the right, and those with it on
// the left turned round) joined into closed contours, filled by the shape's
// rule (non-zero for DefineShape4's flag, else even-odd); for each line
// style, its edges joined into strokes where one ends where the next starts.
// Coordinates are the target's pixels (the shape's twips through a matrix);
// curves stay quadratic. Portable.
#pragma once
#include <cstdint>
#include <vector>

#include "swf_movie.h"

namespace display {

// Subpaths of straight and quadratic edges (as the renderer's paths).
struct Path {
  enum Verb : uint8_t { kMove, kLine, kQuad, kClose };
  std::vector<Verb> verbs;
  std::vector<float> xy;  // kMove, kLine: one point; kQuad: control, end; kClose: none
  void MoveTo(float x, float y) { verbs.push_back(kMove), xy.push_back(x), xy.push_back(y); }
  void LineTo(float x, float y) { verbs.push_back(kLine), xy.push_back(x), xy.push_back(y); }
  void QuadTo(float cx, float cy, float x, float y) {
    verbs.push_back(kQuad), xy.push_back(cx), xy.push_back(cy), xy.push_back(x), xy.push_back(y);
  }
  void Close() { verbs.push_back(kClose); }
  bool Empty() const { return verbs.empty(); }
};

struct FillPath {
  const swf::FillStyle* style = nullptr;
  bool nonZero = false;
  Path path;
};

struct StrokePath {
  const swf::LineStyle* style = nullptr;
  float width = 1;  // pixels (0 or less: a hairline)
  Path path;
};

// The paths of one style set of a shape, in drawing order: fills, then
// strokes above them.
struct StyleSetPaths {
  std::vector<FillPath> fills;
  std::vector<StrokePath> strokes;
  bool meet = false;  // two of the fills have an edge in common
};

// 9-slice scaling of a shape placed directly in a sprite with a scaling
// grid: the sprite's own scale is replaced, per axis, by a map in three
// pieces (v' = v * scale + offset): the corners keep their size, the edges
// stretch one way, the centre both. Continuous across the grid lines.
struct SliceMap {
  double cut[2][2] = {{0, 0}, {0, 0}};  // grid lines in sprite twips: x (left, right), y (top, bottom)
  double scale[2][3] = {{1, 1, 1}, {1, 1, 1}}, offset[2][3] = {{0, 0, 0}, {0, 0, 0}};
  swf::Matrix inner;  // the shape's own placement in the sprite
  swf::Matrix outer;  // the sliced sprite twips to target pixels
};

// The map for a sprite with grid (its centre, sprite twips) whose content
// covers box (xmin, ymin, xmax, ymax, sprite twips), placed by sprite under
// parent (to target pixels); false where slicing does not apply (rotation
// or skew, a flat scale, an empty grid or content).
bool MakeSlice(const swf::Rect& grid, const double box[4], const swf::Matrix& sprite, const swf::Matrix& parent,
               SliceMap* out);

// Every style set of shape sliced by s: edges cut at the grid lines, each
// piece through its own map; fills' paints and strokes' widths as unsliced.
std::vector<StyleSetPaths> SlicedShapePaths(const swf::Shape& shape, const SliceMap& s, double stageScale,
                                            long* points);

// The width in pixels of a stroke of l through m.
float StrokeWidth(const swf::LineStyle& l, const swf::Matrix& m, double stageScale);

// Every style set of shape through m. stageScale is pixels per stage twip,
// the width of strokes that do not scale with their object. *points is a
// budget of points drawn, counted down; a shape past it gives nothing.
std::vector<StyleSetPaths> ShapePaths(const swf::Shape& shape, const swf::Matrix& m, double stageScale,
                                      long* points);

}  // namespace display
