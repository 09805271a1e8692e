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

}  // namespace

void DecodeSaverHeader(const unsigned char* bytes, size_t got, SaverHeader* out) {
  if (got > kSaverHeaderSize) got = kSaverHeaderSize;
  if (!bytes) got = 0;
  out->scaleMode = ByteAt(bytes, got, 2);
  out->sizePercent = ByteAt(bytes, got, 3);
  out->loopMovie = ByteAt(bytes, got, 4);
  out->mouseEndsSaver = ByteAt(bytes, got, 5);
  out->keyMode = ByteAt(bytes, got, 6);
  out->movieWidth = ByteAt(bytes, got, 8) | (ByteAt(bytes, got, 9) << 8);
  out->movieHeight = ByteAt(bytes, got, 10) | (ByteAt(bytes, got, 11) << 8);
  out->hasSound = ByteAt(bytes, got, 12);
  FieldString(bytes, got, 13, kMovieKeysField, out->movieKeys);
  FieldString(bytes, got, 141, kMovieLocationField, out->movieLocation);
}

void DecodeSaverText(const unsigned char* bytes, size_t got, SaverText* out) {
  if (got > kSaverTextSize) got = kSaverTextSize;
  if (!bytes) got = 0;
  FieldString(bytes, got, 0, kSaverNameField, out->saverName);
  FieldString(bytes, got, 256, kDescriptionField, out->descriptionText);
  FieldString(bytes, got, 4352, kLinkTextField, out->linkText);
  FieldString(bytes, got, 4608, kLinkURLField, out->linkURL);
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
