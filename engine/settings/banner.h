// The banner across the top of the settings dialog is kept in the program
// only in scrambled form and recovered on every paint: each stored byte plus
// kBannerAddend (mod 256), then the case of ASCII letters swapped.
#pragma once
#include <stddef.h>

namespace banner {

constexpr char SwapCase(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a')
         : (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A')
                                  : c;
}

// Recovers one byte.
constexpr char Unscramble(char stored, unsigned char addend) {
  return SwapCase(char((unsigned char)stored + addend));
}

// The inverse of Unscramble (case swapping is its own inverse).
constexpr char Scramble(char plain, unsigned char addend) {
  return char((unsigned char)SwapCase(plain) - addend);
}

// A text stored scrambled. Built at compile time, so the plain text never
// reaches the program's data. Bytes may scramble to 0, so the length is kept.
template <size_t N>
struct Scrambled {
  static_assert(N > 1, "the banner text is not empty");
  char bytes[N - 1];
  static constexpr size_t size = N - 1;
};

template <size_t N>
constexpr Scrambled<N> ScrambleText(const char (&plain)[N], unsigned char addend) {
  Scrambled<N> s{};
  for (size_t i = 0; i + 1 < N; ++i) s.bytes[i] = Scramble(plain[i], addend);
  return s;
}

// Writes the plain text of the n stored bytes and a NUL into out (cap bytes),
// cutting it when it does not fit.
void UnscrambleInto(const char* stored, size_t n, unsigned char addend, char* out, size_t cap);

}  // namespace banner
