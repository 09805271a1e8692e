// FormatText, in a file of its own so that a program takes it only when it
// formats messages.
#include <stdarg.h>

#include "win32/text.h"

size_t FormatText(char* out, size_t cap, const char* fmt, ...) {
  if (cap == 0) return 0;
  va_list args;
  va_start(args, fmt);
  size_t n = 0;
  for (const char* p = fmt; *p && n + 1 < cap; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      for (const char* s = va_arg(args, const char*); *s && n + 1 < cap; ++s) out[n++] = *s;
      ++p;
    } else {
      out[n++] = *p;
    }
  }
  va_end(args);
  out[n] = '\0';
  return n;
}
