// libFuzzer target for the engine's data file reader and the decisions its
// fields feed: the header and text block as the engine reads them (two
// sequential reads, so a short file gives short blocks), the movie
// rectangle for a few full-screen and preview windows, and the key rule.
// The input is the data file.
//
// Aborts when a decoded string is not its field's text (up to the field's
// NUL, its end or the end of what was read), when an option is not its byte,
// or when a rectangle that must fit the window does not.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/input_rules.h"
#include "runtime/movie_layout.h"
#include "runtime/saver_data.h"

namespace {

void Require(bool ok) {
  if (!ok) abort();
}

// The field [at, at + field) of a block of which `got` bytes arrived.
void RequireField(const char* decoded, const uint8_t* block, size_t got, size_t at, size_t field) {
  size_t n = 0;
  while (n < field && at + n < got && block[at + n] != 0) ++n;
  Require(strlen(decoded) == n && memcmp(decoded, block + at, n) == 0);
}

uint8_t ByteOf(const uint8_t* block, size_t got, size_t at) { return at < got ? block[at] : 0; }

// VkKeyScanA's answer for the keys the movie may list: letters and digits
// map to their capital's code; anything else to a code outside the range.
short KeyScan(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<short>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  return static_cast<short>(0x100 | static_cast<unsigned char>(c));
}

struct Window {
  int w, h;
  bool preview;
};
const Window kWindows[] = {{640, 480, false},  {1024, 768, false}, {3840, 2160, false},
                           {16384, 16384, false}, {152, 112, true}, {1, 1, false},
                           {0, 0, false}, {0, 0, true}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t headerGot = size < kSaverHeaderSize ? size : kSaverHeaderSize;
  size_t rest = size - headerGot;
  size_t textGot = rest < kSaverTextSize ? rest : kSaverTextSize;
  const uint8_t* text = data + headerGot;

  SaverHeader h;
  DecodeSaverHeader(data, headerGot, &h);
  SaverText t;
  DecodeSaverText(text, textGot, &t);

  Require(h.scaleMode == ByteOf(data, headerGot, 2) && h.sizePercent == ByteOf(data, headerGot, 3) &&
          h.loopMovie == ByteOf(data, headerGot, 4) && h.mouseEndsSaver == ByteOf(data, headerGot, 5) &&
          h.keyMode == ByteOf(data, headerGot, 6) && h.hasSound == ByteOf(data, headerGot, 12));
  Require(h.movieWidth == (ByteOf(data, headerGot, 8) | ByteOf(data, headerGot, 9) << 8u) + 0u);
  Require(h.movieHeight == (ByteOf(data, headerGot, 10) | ByteOf(data, headerGot, 11) << 8u) + 0u);
  RequireField(h.movieKeys, data, headerGot, 13, kMovieKeysField);
  RequireField(h.movieLocation, data, headerGot, 141, kMovieLocationField);
  RequireField(t.saverName, text, textGot, 0, kDataSaverNameField);
  RequireField(t.descriptionText, text, textGot, 256, kDescriptionField);
  RequireField(t.linkText, text, textGot, 4352, kLinkTextField);
  RequireField(t.linkURL, text, textGot, 4608, kLinkURLField);

  // The movie rectangle, with the movie's size from the header when both
  // sides are given (otherwise the SWF header decides; not fuzzed here).
  for (const Window& w : kWindows) {
    int scaleMode = h.scaleMode, percent = h.sizePercent;
    if (w.preview) AdjustForPreview(&scaleMode, &percent);
    unsigned mw = h.movieWidth && h.movieHeight ? h.movieWidth : 0;
    unsigned mh = h.movieWidth && h.movieHeight ? h.movieHeight : 0;
    MovieRect r = LayoutMovie(w.w, w.h, scaleMode, percent, mw, mh);
    long long width = static_cast<long long>(r.right) - r.left;
    long long height = static_cast<long long>(r.bottom) - r.top;
    Require(width >= 0 && height >= 0);
    // Up to 100 percent, only the movie's own size may exceed the window.
    if (percent <= 100 && !(scaleMode == 0 && mw != 0))
      Require(width <= w.w && height <= w.h);
  }

  // Escape always ends the saver; in key mode 2 a listed letter or digit
  // reaches the movie.
  for (unsigned vk = 0; vk < 256; ++vk) {
    bool toMovie = KeyGoesToMovie(vk, h.keyMode, h.movieKeys, KeyScan);
    if (vk == 0x1B) Require(!toMovie);
    if (h.keyMode != 1 && h.keyMode != 2) Require(!toMovie);
  }
  if (h.keyMode == 2)
    for (const char* c = h.movieKeys; *c; ++c)
      if ((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z'))
        Require(KeyGoesToMovie(static_cast<unsigned char>(*c), 2, h.movieKeys, KeyScan));
  return 0;
}
