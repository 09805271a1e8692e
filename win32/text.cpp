#include "win32/text.h"

#include <stdarg.h>
#include <string.h>

bool StrCopy(char* dst, size_t cap, const char* src) {
  size_t n = strlen(src);
  if (n >= cap) return false;
  memcpy(dst, src, n + 1);
  return true;
}

bool StrAppend(char* dst, size_t cap, const char* src) {
  size_t have = strlen(dst), n = strlen(src);
  if (have + n >= cap) return false;
  memcpy(dst + have, src, n + 1);
  return true;
}

bool AppendPath(char* dst, size_t cap, const char* name) {
  size_t have = strlen(dst);
  bool sep = have != 0 && dst[have - 1] != '\\';
  size_t n = strlen(name);
  if (have + (sep ? 1 : 0) + n >= cap) return false;
  if (sep) dst[have++] = '\\';
  memcpy(dst + have, name, n + 1);
  return true;
}

void TrimTrailingBlanks(char* s) {
  size_t n = strlen(s);
  while (n != 0 && s[n - 1] == ' ') s[--n] = '\0';
}

const char* LastBackslash(const char* s) { return strrchr(s, '\\'); }

static char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const char* s, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (FoldCase(s[i]) != FoldCase(prefix[i])) return false;  // also stops at the end of s
  return true;
}

bool EqualsNoCase(const char* a, const char* b) {
  size_t n = strlen(b);
  return StartsWithNoCase(a, b, n) && a[n] == '\0';
}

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
