#include "banner.h"

namespace banner {

void UnscrambleInto(const char* stored, size_t n, unsigned char addend, char* out, size_t cap) {
  if (cap == 0) return;
  size_t i = 0;
  for (; i < n && i + 1 < cap; ++i) out[i] = Unscramble(stored[i], addend);
  out[i] = '\0';
}

}  // namespace banner
