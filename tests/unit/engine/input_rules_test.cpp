#include "runtime/input_rules.h"

#include <gtest/gtest.h>

namespace {

// VkKeyScanA's shape for letters and digits: the key in the low byte, the
// Shift state in the high byte.
short FakeScan(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<short>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<short>(0x100 | c);
  if (c >= '0' && c <= '9') return c;
  return -1;
}

struct KeyCase {
  int mode;
  const char* keys;
  unsigned vk;
  bool toMovie;
};

const KeyCase kKeys[] = {
    // Mode 0 (and unknown modes): every key ends the saver.
    {0, "", 0x25, false}, {0, "", 'A', false}, {3, "", 0x25, false},
    // Mode 1: keys outside 0x30..0x6F reach the movie.
    {1, "", 0x25, true},   // left arrow
    {1, "", 0x20, true},   // space
    {1, "", 0x0D, true},   // enter
    {1, "", 0x70, true},   // F1
    {1, "", 0x2F, true},   // just below the range
    {1, "", 0x30, false},  // digit 0
    {1, "", 'A', false},
    {1, "", 0x6F, false},  // numeric-keypad divide, the range's end
    {1, "", 0x1B, false},  // Escape
    // Mode 2: those of mode 1 and the listed characters' keys.
    {2, "AB", 'A', true}, {2, "AB", 'B', true}, {2, "AB", 'C', false}, {2, "ab", 'A', true},
    {2, "AB", 0x25, true}, {2, "AB", 0x1B, false}, {2, "", 'A', false}, {2, "7", '7', true},
};

TEST(InputRules, KeyRouting) {
  for (const KeyCase& c : kKeys)
    EXPECT_EQ(KeyGoesToMovie(c.vk, c.mode, c.keys, FakeScan), c.toMovie)
        << "mode " << c.mode << " keys \"" << c.keys << "\" vk 0x" << std::hex << c.vk;
}

TEST(InputRules, MouseThresholdIsMoreThanFiftyInEitherDirection) {
  EXPECT_FALSE(MovedPastThreshold(300, 300, 350, 350));
  EXPECT_FALSE(MovedPastThreshold(300, 300, 250, 250));
  EXPECT_TRUE(MovedPastThreshold(300, 300, 351, 300));
  EXPECT_TRUE(MovedPastThreshold(300, 300, 300, 249));
  EXPECT_TRUE(MovedPastThreshold(300, 300, 249, 351));
}

TEST(InputRules, PasswordGraceAcrossTheCounterWrap) {
  EXPECT_FALSE(PastPasswordGrace(1000, 16000));
  EXPECT_TRUE(PastPasswordGrace(1000, 16001));
  EXPECT_FALSE(PastPasswordGrace(0xFFFFF000u, 0x00002000u));
  EXPECT_TRUE(PastPasswordGrace(0xFFFFFF00u, 15000));
}

}  // namespace
