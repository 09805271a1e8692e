// The problem message as the engine should draw it (white on black, system
// font, placed by the first rand() values of an unseeded generator), and the
// bright area of the screen to compare it with.
#pragma once
#include <windows.h>

#include <string>

namespace saver {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right/bottom exclusive; empty when equal
  bool Empty() const { return right <= left || bottom <= top; }
};

// Bounding box of the pixels brighter than mid grey, on the screen and in
// the expected drawing of line1 CR LF line2 in a W x H window whose offsets
// come from the draw-th pair of rand() values (draw 0 = the first drawing);
// a block wider than the window is centred within the window.
Box BrightBoxOnScreen(int top = 0, int bottom = -1);  // rows top..bottom-1 (-1: to the end)
SIZE SystemFontExtent(const std::string& text);
Box ExpectedTextBox(const std::string& line1, const std::string& line2, int draw);
std::string BoxText(const Box& b);

}  // namespace saver
