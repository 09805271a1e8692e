#include "text_format.h"

#include <string.h>

bool FormatString1(char* out, size_t cap, const char* fmt, const char* arg) {
  if (cap == 0) return false;
  size_t n = 0;
  bool whole = true;
  auto put = [&](const char* s, size_t len) {
    if (n + len >= cap) {
      len = cap - 1 - n;
      whole = false;
    }
    memcpy(out + n, s, len);
    n += len;
  };
  for (const char* p = fmt; *p && whole;) {
    if (p[0] == '%' && p[1] == '1') {
      put(arg, strlen(arg));
      p += 2;
    } else {
      put(p, 1);
      ++p;
    }
  }
  out[n] = '\0';
  return whole;
}
