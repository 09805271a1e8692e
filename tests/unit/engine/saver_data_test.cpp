#include "runtime/saver_data.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ShippedHeader() {
  std::vector<unsigned char> h(kSaverHeaderSize, 0);
  const unsigned char head[] = {0x00, 0x08, 0x01, 0x63, 0x01, 0x00, 0x00, 0x00, 0x20, 0x03, 0x9E, 0x02};
  memcpy(h.data(), head, sizeof head);
  return h;
}

TEST(SaverData, ShippedHeader) {
  std::vector<unsigned char> h = ShippedHeader();
  SaverHeader d;
  DecodeSaverHeader(h.data(), h.size(), &d);
  EXPECT_EQ(d.scaleMode, 1);
  EXPECT_EQ(d.sizePercent, 99);
  EXPECT_EQ(d.loopMovie, 1);
  EXPECT_EQ(d.mouseEndsSaver, 0);
  EXPECT_EQ(d.keyMode, 0);
  EXPECT_EQ(d.movieWidth, 800u);
  EXPECT_EQ(d.movieHeight, 670u);
  EXPECT_EQ(d.hasSound, 0);
  EXPECT_STREQ(d.movieKeys, "");
  EXPECT_STREQ(d.movieLocation, "");
}

TEST(SaverData, HeaderFieldsAndStrings) {
  std::vector<unsigned char> h(kSaverHeaderSize, 0);
  h[2] = 0;
  h[3] = 255;
  h[5] = 7;
  h[6] = 2;
  h[8] = 0x34;
  h[9] = 0x12;
  h[10] = 0xFF;
  h[11] = 0xFF;
  h[12] = 1;
  memcpy(&h[13], "AB", 2);
  memcpy(&h[141], "http://example.test/movie.swf", 29);
  SaverHeader d;
  DecodeSaverHeader(h.data(), h.size(), &d);
  EXPECT_EQ(d.sizePercent, 255);
  EXPECT_EQ(d.mouseEndsSaver, 7);
  EXPECT_EQ(d.keyMode, 2);
  EXPECT_EQ(d.movieWidth, 0x1234u);
  EXPECT_EQ(d.movieHeight, 0xFFFFu);
  EXPECT_EQ(d.hasSound, 1);
  EXPECT_STREQ(d.movieKeys, "AB");
  EXPECT_STREQ(d.movieLocation, "http://example.test/movie.swf");
}

TEST(SaverData, StringsThatFillTheirFieldsEndThere) {
  std::vector<unsigned char> h(kSaverHeaderSize, 'k');
  SaverHeader d;
  DecodeSaverHeader(h.data(), h.size(), &d);
  EXPECT_EQ(strlen(d.movieKeys), static_cast<size_t>(kMovieKeysField));
  EXPECT_EQ(strlen(d.movieLocation), static_cast<size_t>(kMovieLocationField));

  std::vector<unsigned char> t(kSaverTextSize, 0);
  memset(&t[0], 'N', 256);  // no NUL inside the name field
  memcpy(&t[256], "Description", 11);
  memset(&t[4352], 'L', 256);
  memset(&t[4608], 'U', 256);
  memset(&t[4864], 'Z', kSaverTextSize - 4864);
  SaverText x;
  DecodeSaverText(t.data(), t.size(), &x);
  EXPECT_EQ(std::string(x.saverName), std::string(256, 'N'));
  EXPECT_STREQ(x.descriptionText, "Description");
  EXPECT_EQ(std::string(x.linkText), std::string(256, 'L'));
  EXPECT_EQ(std::string(x.linkURL), std::string(256, 'U'));
}

TEST(SaverData, ShortBlocksReadAsZeros) {
  std::vector<unsigned char> h = ShippedHeader();
  memcpy(&h[141], "http://x", 8);
  SaverHeader d;
  DecodeSaverHeader(h.data(), 10, &d);  // width arrives, height is cut
  EXPECT_EQ(d.scaleMode, 1);
  EXPECT_EQ(d.movieWidth, 800u);
  EXPECT_EQ(d.movieHeight, 0u);
  EXPECT_STREQ(d.movieLocation, "");
  DecodeSaverHeader(h.data(), 145, &d);  // a string cut by the end of the data
  EXPECT_STREQ(d.movieLocation, "http");
  DecodeSaverHeader(nullptr, 0, &d);
  EXPECT_EQ(d.sizePercent, 0);

  std::vector<unsigned char> t(kSaverTextSize, 0);
  memcpy(&t[0], "Night Sky", 9);
  memcpy(&t[256], "Stars", 5);
  SaverText x;
  DecodeSaverText(t.data(), 4, &x);
  EXPECT_STREQ(x.saverName, "Nigh");
  EXPECT_STREQ(x.descriptionText, "");
}

TEST(SaverData, FileNamesFromTheEnginesLongName) {
  char out[32];
  EXPECT_TRUE(DataFileNameFromLongName("Night Sky.scr", out, sizeof out));
  EXPECT_STREQ(out, "Night Sky.dat");
  EXPECT_TRUE(DataFileNameFromLongName("a.b.SCR", out, sizeof out));
  EXPECT_STREQ(out, "a.b.dat");
  EXPECT_FALSE(DataFileNameFromLongName("NoDot", out, sizeof out));
  EXPECT_FALSE(DataFileNameFromLongName("Long name.scr", out, 13));  // needs 14 bytes
  EXPECT_TRUE(DataFileNameFromLongName("Long name.scr", out, 14));
  EXPECT_TRUE(SaverNameFromLongName("Night Sky.scr", out, sizeof out));
  EXPECT_STREQ(out, "Night Sky");
  EXPECT_FALSE(SaverNameFromLongName("NoDot", out, sizeof out));
}

}  // namespace
