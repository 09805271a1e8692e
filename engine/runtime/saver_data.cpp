#include "saver_data.h"

#include <string.h>

namespace {

unsigned char ByteAt(const unsigned char* bytes, size_t got, size_t at) { return at < got ? bytes[at] : 0; }

// Copies the field [at, at + field) up to its NUL; missing bytes end it.
void FieldString(const unsigned char* bytes, size_t got, size_t at, size_t field, char* out) {
  size_t n = 0;
  while (n < field && at + n < got && bytes[at + n] != 0) {
    out[n] = static_cast<char>(bytes[at + n]);
    ++n;
  }
  out[n] = '\0';
}

// Writes s into the field [at, at + field) of a zeroed block, without a NUL
// when it fills the field.
void PutString(unsigned char* out, size_t at, size_t field, const char* s) {
  for (size_t n = 0; n < field && s[n] != '\0'; ++n) out[at + n] = static_cast<unsigned char>(s[n]);
}

void PutU16(unsigned char* out, size_t at, unsigned int v) {
  out[at] = static_cast<unsigned char>(v);
  out[at + 1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

void DecodeSaverHeader(const unsigned char* bytes, size_t got, SaverHeader* out) {
  if (got > kSaverHeaderSize) got = kSaverHeaderSize;
  if (!bytes) got = 0;
  out->scaleMode = ByteAt(bytes, got, kScaleModeOffset);
  out->sizePercent = ByteAt(bytes, got, kSizePercentOffset);
  out->loopMovie = ByteAt(bytes, got, kLoopMovieOffset);
  out->mouseEndsSaver = ByteAt(bytes, got, kMouseEndsSaverOffset);
  out->keyMode = ByteAt(bytes, got, kKeyModeOffset);
  out->movieWidth =
      ByteAt(bytes, got, kMovieWidthOffset) | (ByteAt(bytes, got, kMovieWidthOffset + 1) << 8);
  out->movieHeight =
      ByteAt(bytes, got, kMovieHeightOffset) | (ByteAt(bytes, got, kMovieHeightOffset + 1) << 8);
  out->hasSound = ByteAt(bytes, got, kHasSoundOffset);
  FieldString(bytes, got, kMovieKeysOffset, kMovieKeysField, out->movieKeys);
  FieldString(bytes, got, kMovieLocationOffset, kMovieLocationField, out->movieLocation);
}

void DecodeSaverText(const unsigned char* bytes, size_t got, SaverText* out) {
  if (got > kSaverTextSize) got = kSaverTextSize;
  if (!bytes) got = 0;
  FieldString(bytes, got, kDataSaverNameOffset, kDataSaverNameField, out->saverName);
  FieldString(bytes, got, kDescriptionOffset, kDescriptionField, out->descriptionText);
  FieldString(bytes, got, kLinkTextOffset, kLinkTextField, out->linkText);
  FieldString(bytes, got, kLinkURLOffset, kLinkURLField, out->linkURL);
}

void EncodeSaverHeader(const SaverHeader& in, unsigned char* out) {
  memset(out, 0, kSaverHeaderSize);
  out[kHeaderMarkOffset] = kHeaderMark;
  out[kScaleModeOffset] = in.scaleMode;
  out[kSizePercentOffset] = in.sizePercent;
  out[kLoopMovieOffset] = in.loopMovie;
  out[kMouseEndsSaverOffset] = in.mouseEndsSaver;
  out[kKeyModeOffset] = in.keyMode;
  PutU16(out, kMovieWidthOffset, in.movieWidth);
  PutU16(out, kMovieHeightOffset, in.movieHeight);
  out[kHasSoundOffset] = in.hasSound;
  PutString(out, kMovieKeysOffset, kMovieKeysField, in.movieKeys);
  PutString(out, kMovieLocationOffset, kMovieLocationField, in.movieLocation);
}

void EncodeSaverText(const SaverText& in, unsigned char* out) {
  memset(out, 0, kSaverTextSize);
  PutString(out, kDataSaverNameOffset, kDataSaverNameField, in.saverName);
  PutString(out, kDescriptionOffset, kDescriptionField, in.descriptionText);
  PutString(out, kLinkTextOffset, kLinkTextField, in.linkText);
  PutString(out, kLinkURLOffset, kLinkURLField, in.linkURL);
}

bool SaverNameFromLongName(const char* longName, char* out, size_t cap) {
  const char* dot = strrchr(longName, '.');
  if (!dot) return false;
  size_t n = static_cast<size_t>(dot - longName);
  if (n >= cap) return false;
  memcpy(out, longName, n);
  out[n] = '\0';
  return true;
}

bool DataFileNameFromLongName(const char* longName, char* out, size_t cap) {
  if (!SaverNameFromLongName(longName, out, cap)) return false;
  size_t n = strlen(out);
  if (n + sizeof ".dat" > cap) return false;
  memcpy(out + n, ".dat", sizeof ".dat");
  return true;
}
