// The software renderer: fills paths with paints onto a premultiplied RGBA
// surface, with layers (blend modes, filters), nested clipping masks and a
// clip rectangle; memory is bounded by Limits. Portable C++17, one thread.
//
// Use:
//   render::Canvas canvas;
//   if (!canvas.Reset(w, h, render::Premultiply(background))) ...refused...
//   canvas.Fill(path, render::FillRule::kEvenOdd, paint);
//   canvas.DrawStroke(path, stroke, paint);
//   canvas.PushLayer(options); ...draws...; canvas.PopLayer();
//   canvas.BeginMask(); ...mask shapes...; canvas.EndMask(); ...draws clipped...; canvas.PopMask();
//   canvas.WriteRgb(dib, strideBytes);
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "paint.h"
#include "raster.h"

namespace render {

enum class BlendMode : uint8_t {
  kNormal, kLayer, kMultiply, kScreen, kLighten, kDarken, kDifference,
  kAdd, kSubtract, kInvert, kAlpha, kErase, kOverlay, kHardLight,
};

enum class FilterKind : uint8_t {
  kBlur, kGlow, kDropShadow, kBevel, kGradientGlow, kGradientBevel, kConvolution, kColorMatrix, kDisplacementMap,
};

// A filter on a layer's pixels, applied in order when the layer is popped.
//  blur: box blur of blurX by blurY pixels (the box's width), passes times
//        (1 low .. 3 high quality; 0 = no blur);
//  glow: the layer's alpha blurred, coloured with color, scaled by strength
//        (1 = as is, clamped), drawn under the layer (outer) or inside it
//        (inner); knockout leaves only the glow;
//  drop shadow: a glow offset by distance pixels at angle radians (0 =
//        right, pi/2 = down); hideObject draws the shadow alone.
//  bevel: the blurred alpha offset by distance at angle and against it; where
//        the first is stronger, highlight (the side facing the light), where
//        the second, color; inner keeps it inside the object, onTop (full)
//        inside and out, neither outside; knockout drops the object;
//  gradient glow: a glow (offset as a drop shadow) whose strength picks the
//        colour of gradient (0 far out, 255 at the object);
//  gradient bevel: a bevel whose signed strength picks the colour of
//        gradient (0 highlight, 128 neither, 255 shadow);
//  convolution: each channel of the straight colour the sum of its
//        neighbours weighted by matrix (matrixX wide, matrixY high, rows in
//        order, centred), divided by divisor, plus bias; off the layer the
//        edge pixel (clamp) or color; preserveAlpha keeps alpha as it was;
//  colour matrix: the straight colour (r, g, b, a) by the 4 x 5 matrix rows
//        (the fifth column an offset in 0..255 units);
//  displacement map: each pixel taken from the layer (x + (cx - 128) *
//        scaleX / 256, y + (cy - 128) * scaleY / 256), where cx and cy are
//        the componentX and componentY channels of the map pixel over it
//        (the map's top left at mapX, mapY surface pixels, mapScale surface
//        pixels a map pixel; none outside the map); from past the layer's
//        edge by mode: wrapped, clamped, not displaced, or color.
struct Filter {
  FilterKind kind = FilterKind::kBlur;
  float blurX = 4, blurY = 4;
  int passes = 1;
  Rgba color;
  float strength = 1;
  float angle = 0.785398f, distance = 4;
  bool inner = false, knockout = false, hideObject = false;
  Rgba highlight;                      // bevel
  bool onTop = false;                  // bevel, gradient glow and bevel
  std::vector<GradientStop> gradient;  // gradient glow and bevel, ratios increasing
  int matrixX = 0, matrixY = 0;        // convolution
  float divisor = 1, bias = 0;         // convolution
  bool clamp = true, preserveAlpha = false;
  std::vector<float> matrix;           // convolution (matrixX * matrixY) or colour matrix (20)
  const uint32_t* map = nullptr;  // displacement: straight 0xAARRGGBB, the caller's until the layer is popped
  int mapWidth = 0, mapHeight = 0;
  float mapX = 0, mapY = 0, mapScale = 1, scaleX = 0, scaleY = 0;
  uint8_t componentX = 1, componentY = 1;
  enum Mode : uint8_t { kWrap, kClamp, kIgnore, kColor } mode = kWrap;
};

// How a layer is composited into what is below it when popped. The alpha and
// erase modes act on the whole layer: where it is empty, alpha clears what
// is below; give bounds to limit them to the object.
// transform applies to the layer's pixels as a whole (for example a group
// alpha); bounds, when set, limits the layer to that rectangle of surface
// pixels (a saving: nothing outside it is kept), filters may spread past it.
struct LayerOptions {
  BlendMode blend = BlendMode::kNormal;
  ColorTransform transform;
  std::vector<Filter> filters;
  bool hasBounds = false;
  int left = 0, top = 0, right = 0, bottom = 0;  // right, bottom exclusive
};

// Refusals instead of unbounded allocation. A surface larger than
// maxWidth x maxHeight, or any allocation that would bring the canvas's
// buffers past maxBytes, or more than maxDepth nested layers and masks, is
// refused: Reset returns false; PushLayer/BeginMask return false and what is
// drawn until the matching Pop is dropped.
struct Limits {
  int maxWidth = 8192, maxHeight = 8192;
  size_t maxBytes = size_t(256) << 20;
  int maxDepth = 64;
  // Edge cells one fill may produce (16 bytes each); a path past it is not
  // drawn and counts as refused.
  size_t maxCells = size_t(4) << 20;
  // A fill whose box has at most this many pixels is summed in a dense
  // buffer (4 bytes a pixel, kept between fills: a saving in time, at most
  // this much memory); larger ones, or all with 0, go by sorted cells.
  size_t denseArea = size_t(1) << 21;
};

// What the last frame cost, for benchmarks and for the player's notes.
struct Stats {
  size_t bytesInUse = 0, peakBytes = 0;
  int refused = 0;  // layers, masks or fills refused since Reset
  size_t scratchBytes = 0;  // buffers kept for reuse (the rasterizer's, colour tables, popped layers and masks)
};

class Canvas {
 public:
  Canvas();
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void SetLimits(const Limits& limits);
  // A width x height surface cleared to clear (premultiplied). Drops layers,
  // masks and the clip rectangle. False if over the limits (the canvas is
  // then empty and draws nothing).
  bool Reset(int width, int height, Pixel clear);
  // Clears the current target (surface or layer) inside the clip rectangle.
  void Clear(Pixel clear);

  int Width() const;
  int Height() const;
  // The base surface (premultiplied, rows top to bottom, stride = Width()).
  const Pixel* Pixels() const;

  void SetQuality(Quality q);
  Quality GetQuality() const;
  // Drawing is limited to this rectangle of surface pixels (right, bottom
  // exclusive; clamped to the surface). Reset sets the whole surface.
  void SetClipRect(int left, int top, int right, int bottom);

  // Fills the area of path under rule with paint (normal blending into the
  // current target, clipped by the active masks and the clip rectangle).
  void Fill(const Path& path, FillRule rule, const Paint& paint);
  // Strokes path: its outline (StrokeToPath) filled non-zero with paint.
  void DrawStroke(const Path& path, const Stroke& stroke, const Paint& paint);

  // Layers: draws go to a new transparent target until PopLayer, which
  // applies options.filters and composites it with options.blend.
  bool PushLayer(const LayerOptions& options);
  void PopLayer();

  // Fill groups, for the fills of one shape, which tile its area edge
  // against edge. Drawn one over the other, two fills that meet each cover
  // part of the pixels along their common edge, and what is below shows
  // through there as a faint seam. Between BeginFillGroup and EndFillGroup
  // the parts of a pixel that fills cover add up instead, and EndFillGroup
  // draws them over what is below as one (into a mask being built, the
  // group's coverage joins the mask's). The group is limited to the
  // rectangle given (surface pixels, right and bottom exclusive): fills
  // reaching past it are drawn there one over the other. False where no
  // group is made (over the limits, or inside a nested mask): the fills are
  // then drawn one by one, and EndFillGroup must not be called.
  bool BeginFillGroup(int left, int top, int right, int bottom);
  void EndFillGroup();

  // Masks: between BeginMask and EndMask, fills and strokes add their
  // coverage (paints ignored) to a new mask; from EndMask until PopMask
  // every draw (and layer composite) into the target that was current at
  // BeginMask is clipped by it, intersected with the masks already active.
  bool BeginMask();
  // As BeginMask, the mask limited to a rectangle of surface pixels (right,
  // bottom exclusive): outside it nothing shows while the mask is active. A
  // saving in memory and time for masks smaller than the target.
  bool BeginMask(int left, int top, int right, int bottom);
  void EndMask();
  void PopMask();

  // Writes the surface as 0x00RRGGBB words (over black), rows top to bottom,
  // strideBytes between rows; out holds Height() rows of Width() words.
  void WriteRgb(uint32_t* out, size_t strideBytes) const;

  const Stats& GetStats() const;

  struct State;  // implementation

 private:
  std::unique_ptr<State> s_;
};

// A premultiplied surface written as 0x00RRGGBB over black.
void WriteRgb(const Pixel* src, int width, int height, int srcStride, uint32_t* out, size_t strideBytes);

}  // namespace render
