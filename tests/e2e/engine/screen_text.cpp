#include "screen_text.h"

#include <stdlib.h>

#include <vector>

namespace saver {

namespace {

struct Canvas {
  int w, h;
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  DWORD* bits;
  Canvas() {
    w = GetSystemMetrics(SM_CXSCREEN);
    h = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<DWORD*>(p);
    old = SelectObject(dc, bmp);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  Box Bright(int top, int bottom) const {
    Box b;
    b.left = w;
    b.top = h;
    if (top < 0) top = 0;
    if (bottom > h) bottom = h;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < w; ++x) {
        DWORD c = bits[y * w + x];
        int lum = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
        if (lum > 3 * 128) {
          if (x < b.left) b.left = x;
          if (y < b.top) b.top = y;
          if (x + 1 > b.right) b.right = x + 1;
          if (y + 1 > b.bottom) b.bottom = y + 1;
        }
      }
    if (b.right == 0) b = Box();
    return b;
  }
};

}  // namespace

Box BrightBoxOnScreen(int top, int bottom) {
  Canvas c;
  HDC screen = GetDC(nullptr);
  BitBlt(c.dc, 0, 0, c.w, c.h, screen, 0, 0, SRCCOPY);
  ReleaseDC(nullptr, screen);
  return c.Bright(top, bottom < 0 ? c.h : bottom);
}

SIZE SystemFontExtent(const std::string& text) {
  Canvas c;
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  SIZE s = {};
  GetTextExtentPoint32A(c.dc, text.c_str(), static_cast<int>(text.size()), &s);
  return s;
}

Box ExpectedTextBox(const std::string& line1, const std::string& line2, int draw) {
  Canvas c;
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  SIZE s1 = {}, s2 = {};
  GetTextExtentPoint32A(c.dc, line1.c_str(), static_cast<int>(line1.size()), &s1);
  GetTextExtentPoint32A(c.dc, line2.c_str(), static_cast<int>(line2.size()), &s2);
  int bw = s1.cx > s2.cx ? s1.cx : s2.cx;
  std::string text = line1 + "\r\n" + line2;
  const UINT flags = DT_NOPREFIX | DT_NOCLIP | DT_CENTER;
  RECT r = {0, 0, 0, 0};
  DrawTextA(c.dc, text.c_str(), -1, &r, DT_CALCRECT | flags);
  int bh = r.bottom - r.top;
  srand(1);
  int r1 = 0, r2 = 0;
  for (int i = 0; i <= draw; ++i) {
    r1 = rand();
    r2 = rand();
  }
  int dy = c.h > bh ? r1 % (c.h - bh) : 0;
  int dx = c.w > bw ? r2 % (c.w - bw) : 0;
  OffsetRect(&r, dx, dy);
  if (r.right - r.left > c.w) r.right = r.left + c.w;
  RECT all = {0, 0, c.w, c.h};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(c.dc, RGB(255, 255, 255));
  SetBkColor(c.dc, RGB(0, 0, 0));
  DrawTextA(c.dc, text.c_str(), -1, &r, flags);
  GdiFlush();
  return c.Bright(0, c.h);
}

std::string BoxText(const Box& b) {
  char buf[96];
  wsprintfA(buf, "(%d,%d)-(%d,%d)", b.left, b.top, b.right, b.bottom);
  return buf;
}

}  // namespace saver
