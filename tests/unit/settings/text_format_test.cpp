#include "text_format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatString1, ReplacesEveryPercentOneAndNothingElse) {
  char out[64];
  EXPECT_TRUE(FormatString1(out, sizeof out, "%1 Screen Saver", "Fish & Chips"));
  EXPECT_STREQ(out, "Fish & Chips Screen Saver");
  // The inserted text is not read as a format: its "%1" stays.
  EXPECT_TRUE(FormatString1(out, sizeof out, "%1/%1 %2 100%", "a%1"));
  EXPECT_STREQ(out, "a%1/a%1 %2 100%");
  EXPECT_TRUE(FormatString1(out, sizeof out, "%1 Screen Saver", ""));
  EXPECT_STREQ(out, " Screen Saver");
}

TEST(FormatString1, CutsToTheBuffer) {
  char out[8];
  EXPECT_FALSE(FormatString1(out, sizeof out, "%1 Screen Saver", "Moon"));
  EXPECT_STREQ(out, "Moon Sc");
  EXPECT_FALSE(FormatString1(out, sizeof out, "%1!", "12345678"));
  EXPECT_STREQ(out, "1234567");
}

}  // namespace
