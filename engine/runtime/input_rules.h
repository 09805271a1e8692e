// Which input ends the saver and which goes to the movie. Portable.
#pragma once

enum { kMouseThreshold = 50, kPasswordGraceSeconds = 15 };

// Character-to-key translation (VkKeyScanA's shape: virtual key in the low byte).
typedef short (*KeyScanFn)(char c);

// TRUE when a WM_KEYDOWN of virtualKey on the movie control goes to the movie
// itself; FALSE when it is forwarded to the saver window (and ends it).
bool KeyGoesToMovie(unsigned virtualKey, int keyMode, const char* movieKeys, KeyScanFn scan);

// TRUE when the cursor at (x, y) is more than kMouseThreshold pixels from the
// reference point in x or in y.
bool MovedPastThreshold(int refX, int refY, int x, int y);

// TRUE once more than kPasswordGraceSeconds have passed between the two
// 32-bit tick counts (correct across the counter's wrap).
bool PastPasswordGrace(unsigned startTick, unsigned nowTick);
