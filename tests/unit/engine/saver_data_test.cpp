#include "runtime/saver_data.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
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

// ---- encoder -------------------------------------------------------------

SaverHeader ShippedOptions() {
  SaverHeader h = {};
  h.scaleMode = 1;
  h.sizePercent = 99;
  h.loopMovie = 1;
  h.movieWidth = 800;
  h.movieHeight = 670;
  return h;
}

TEST(SaverDataEncoder, ShippedHeaderBytes) {
  std::vector<unsigned char> out(kSaverHeaderSize, 0xCC);
  EncodeSaverHeader(ShippedOptions(), out.data());
  EXPECT_EQ(out, ShippedHeader());
}

// Where each field lands, against offsets written out here rather than the
// layout's names.
TEST(SaverDataEncoder, FieldsAtTheirOffsets) {
  SaverHeader h = {};
  h.scaleMode = 2;
  h.sizePercent = 0xFE;
  h.loopMovie = 3;
  h.mouseEndsSaver = 4;
  h.keyMode = 5;
  h.movieWidth = 0x1234;
  h.movieHeight = 0xABCD;
  h.hasSound = 6;
  strcpy(h.movieKeys, "KEYS");
  strcpy(h.movieLocation, "http://x");
  std::vector<unsigned char> b(kSaverHeaderSize);
  EncodeSaverHeader(h, b.data());
  const unsigned char head[] = {0, 8, 2, 0xFE, 3, 4, 5, 0, 0x34, 0x12, 0xCD, 0xAB, 6, 'K', 'E', 'Y', 'S', 0};
  EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + sizeof head),
            std::vector<unsigned char>(head, head + sizeof head));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[141])), "http://x");

  std::unique_ptr<SaverText> t(new SaverText());
  strcpy(t->saverName, "Night Sky");
  strcpy(t->descriptionText, "About");
  strcpy(t->linkText, "Link");
  strcpy(t->linkURL, "http://l");
  std::vector<unsigned char> x(kSaverTextSize, 0xCC);
  EncodeSaverText(*t, x.data());
  struct At {
    size_t offset;
    const char* text;
  } at[] = {{0, "Night Sky"}, {256, "About"}, {4352, "Link"}, {4608, "http://l"}};
  size_t nonZero = 0;
  for (unsigned char c : x) nonZero += c != 0;
  EXPECT_EQ(nonZero, strlen("Night Sky") + strlen("About") + strlen("Link") + strlen("http://l"));
  for (const At& a : at) EXPECT_EQ(std::string(reinterpret_cast<const char*>(&x[a.offset])), a.text);
}

TEST(SaverDataEncoder, RoundTrips) {
  struct Case {
    const char* what;
    size_t keys, location, name, description, link;  // string lengths
    unsigned width, height;
  } cases[] = {
      {"empty strings", 0, 0, 0, 0, 0, 0, 0},
      {"short strings", 3, 20, 9, 100, 10, 800, 670},
      {"one short of each field", 127, 512, 255, 4095, 255, 1, 65535},
      {"fields filled, no NUL", 128, 513, 256, 4096, 256, 65535, 1},
  };
  for (const Case& c : cases) {
    SaverHeader h = ShippedOptions();
    h.hasSound = 1;
    h.keyMode = 2;
    h.movieWidth = c.width;
    h.movieHeight = c.height;
    memset(h.movieKeys, 'k', c.keys);
    h.movieKeys[c.keys] = '\0';
    memset(h.movieLocation, 'u', c.location);
    h.movieLocation[c.location] = '\0';
    std::unique_ptr<SaverText> t(new SaverText());
    memset(t->saverName, 'n', c.name);
    memset(t->descriptionText, 'd', c.description);
    memset(t->linkText, 'l', c.link);
    memset(t->linkURL, 'r', c.link);

    std::vector<unsigned char> hb(kSaverHeaderSize), tb(kSaverTextSize);
    EncodeSaverHeader(h, hb.data());
    EncodeSaverText(*t, tb.data());
    SaverHeader h2;
    std::unique_ptr<SaverText> t2(new SaverText());
    DecodeSaverHeader(hb.data(), hb.size(), &h2);
    DecodeSaverText(tb.data(), tb.size(), t2.get());
    EXPECT_EQ(memcmp(&h2.scaleMode, &h.scaleMode, 5), 0) << c.what;
    EXPECT_EQ(h2.movieWidth, c.width) << c.what;
    EXPECT_EQ(h2.movieHeight, c.height) << c.what;
    EXPECT_EQ(h2.hasSound, 1) << c.what;
    EXPECT_STREQ(h2.movieKeys, h.movieKeys) << c.what;
    EXPECT_STREQ(h2.movieLocation, h.movieLocation) << c.what;
    EXPECT_STREQ(t2->saverName, t->saverName) << c.what;
    EXPECT_STREQ(t2->descriptionText, t->descriptionText) << c.what;
    EXPECT_STREQ(t2->linkText, t->linkText) << c.what;
    EXPECT_STREQ(t2->linkURL, t->linkURL) << c.what;
  }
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
