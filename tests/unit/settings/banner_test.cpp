#include "banner.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "build_settings.h"

namespace {

std::string Plain(const char* stored, size_t n, unsigned char addend, size_t cap = 256) {
  char out[256];
  banner::UnscrambleInto(stored, n, addend, out, cap);
  return out;
}

TEST(Banner, StoredTextIsNotThePlainTextAndUnscramblesToIt) {
  std::string stored(kBannerText.bytes, kBannerText.size);
  EXPECT_EQ(stored.find(MVLF_BANNER_TEXT), std::string::npos);
  EXPECT_EQ(Plain(kBannerText.bytes, kBannerText.size, kBannerAddend), MVLF_BANNER_TEXT);
}

TEST(Banner, AddsTheAddendThenSwapsCase) {
  // Plus 1: 'a', 'A', '0', 'z'; letters then change case, the digit stays.
  const char stored[] = {'a' - 1, '@', '0' - 1, 'z' - 1};
  EXPECT_EQ(Plain(stored, sizeof stored, 1), "Aa0Z");
  // The addition wraps modulo 256: 0xFF + 0x42 = 0x41 'A', shown as 'a'.
  const char wrap[] = {char(0xFF)};
  EXPECT_EQ(Plain(wrap, 1, 0x42), "a");
}

TEST(Banner, EveryByteRoundTripsForEveryAddend) {
  for (int addend = 0; addend < 256; ++addend)
    for (int c = 1; c < 256; ++c) {
      char s = banner::Scramble(char(c), (unsigned char)addend);
      ASSERT_EQ((unsigned char)banner::Unscramble(s, (unsigned char)addend), c)
          << "addend " << addend << " byte " << c;
    }
}

TEST(Banner, BytesThatScrambleToZeroSurvive) {
  // 'a' swaps to 'A' (0x41); minus the addend 0x41 it is stored as 0.
  constexpr auto s = banner::ScrambleText("bab", 0x41);
  EXPECT_EQ(s.bytes[1], '\0');
  EXPECT_EQ(Plain(s.bytes, s.size, 0x41), "bab");
}

TEST(Banner, CutsToTheOutputBuffer) {
  constexpr auto s = banner::ScrambleText("Moonvale", 7);
  EXPECT_EQ(Plain(s.bytes, s.size, 7, 5), "Moon");
}

}  // namespace
