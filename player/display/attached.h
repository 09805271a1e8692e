// What scripts put on the display beside the timelines' characters: a text
// field's own state (its text in formatted runs, its box, auto-size) and
// pictures (an image loaded beside the movie, a BitmapData attached to a
// clip). Instances share them with the scripts' side. Portable.
#pragma once
#include <cstdint>
#include <vector>

#include "paint.h"
#include "text.h"

namespace display {

struct TextField {
  // Bounds, flags (word wrap, multiline, border, html, password, outlines),
  // font, margins, indent and leading; the text itself is in `paras`.
  player::text::EditText format;
  std::vector<player::text::Paragraph> paras;
  bool background = false;
  uint32_t backgroundColor = 0xFFFFFF, borderColor = 0x000000;  // 0xRRGGBB
  uint32_t version = 1;  // bumped on every change, for the layout below
  // The layout for `version` (kept by Dictionary::Layout).
  mutable uint32_t laidOut = 0, laidFonts = 0;  // and the fonts' generation it used
  mutable player::text::EditLayout layout;
};

// Pixels shown at (0, 0) of their clip, one pixel per twenty twips.
struct Picture {
  std::vector<render::Pixel> pixels;  // premultiplied, rows top to bottom
  render::Image image;                // over `pixels`
  bool smoothing = false;             // bilinear when scaled or rotated
  // To whole target pixels: 0 never; 1 "auto", when drawn upright at its
  // own size; 2 always (the origin).
  uint8_t snapping = 1;
  void Set(int width, int height) {
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    image.pixels = pixels.data();
    image.width = image.stride = width;
    image.height = height;
  }
};

}  // namespace display
