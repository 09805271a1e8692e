// The installer stub runs without the C runtime: its entry point and the few
// C library functions that its code and the compiler call.
#include <windows.h>

extern "C" {

void* memset(void* dst, int value, size_t n) {
  for (unsigned char* p = static_cast<unsigned char*>(dst); n != 0; --n) *p++ = static_cast<unsigned char>(value);
  return dst;
}

void* memcpy(void* dst, const void* src, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  for (const unsigned char* s = static_cast<const unsigned char*>(src); n != 0; --n) *d++ = *s++;
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  while (n != 0) --n, d[n] = s[n];
  return dst;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int strcmp(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strchr(const char* s, int c) {
  for (; *s != static_cast<char>(c); ++s)
    if (*s == '\0') return nullptr;
  return const_cast<char*>(s);
}

char* strrchr(const char* s, int c) {
  const char* last = nullptr;
  do {
    if (*s == static_cast<char>(c)) last = s;
  } while (*s++);
  return const_cast<char*>(last);
}

}  // extern "C"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int show);

// The command line after the program name, as WinMain receives it.
static char* ArgumentsOf(char* cmd) {
  if (*cmd == '"') {
    ++cmd;
    while (*cmd && *cmd != '"') ++cmd;
    if (*cmd == '"') ++cmd;
  } else {
    while (*cmd && *cmd != ' ' && *cmd != '\t') ++cmd;
  }
  while (*cmd == ' ' || *cmd == '\t') ++cmd;
  return cmd;
}

extern "C" void WINAPI entry() {
  STARTUPINFOA si;
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
  ExitProcess(static_cast<UINT>(WinMain(GetModuleHandleA(nullptr), nullptr,
                                        ArgumentsOf(GetCommandLineA()), show)));
}
