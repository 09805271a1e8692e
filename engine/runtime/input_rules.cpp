#include "runtime/input_rules.h"

bool KeyGoesToMovie(unsigned virtualKey, int keyMode, const char* movieKeys, KeyScanFn scan) {
  bool inRange = virtualKey >= 0x30 && virtualKey <= 0x6F;
  if (virtualKey == 0x1B) return false;  // Escape always ends the saver
  if (keyMode == 1) return !inRange;
  if (keyMode == 2) {
    if (!inRange) return true;
    for (const char* c = movieKeys; c && *c; ++c)
      if (scan && static_cast<unsigned>(scan(*c) & 0xFF) == virtualKey) return true;
    return false;
  }
  return false;
}

namespace {
int Distance(int a, int b) { return a > b ? a - b : b - a; }
}  // namespace

bool MovedPastThreshold(int refX, int refY, int x, int y) {
  return Distance(refX, x) > kMouseThreshold || Distance(refY, y) > kMouseThreshold;
}

bool PastPasswordGrace(unsigned startTick, unsigned nowTick) {
  return static_cast<unsigned>(nowTick - startTick) > kPasswordGraceSeconds * 1000u;
}
