// The saver data file (saver name + ".dat" in the saver folder): a 654-byte
// header of display and input options followed by a 10,496-byte text block.
// Portable decoding; settings/saver_data_win32.h reads the file.
//
// Strings end at their NUL or at the end of their field, whichever is first;
// the decoded copies are always NUL-terminated. Bytes missing from a short
// block decode as zeros (options 0, empty strings).
#pragma once
#include <stddef.h>

enum {
  kSaverHeaderSize = 654,
  kSaverTextSize = 10496,
  kMovieKeysField = 128,
  kMovieLocationField = 513,
  kSaverNameField = 256,
  kDescriptionField = 4096,
  kLinkTextField = 256,
  kLinkURLField = 256,
};

struct SaverHeader {
  unsigned char scaleMode;       // 0 own size, 1 fit keeping proportions, 2 (and others) whole window
  unsigned char sizePercent;     // 0..255
  unsigned char loopMovie;       // non-zero: Loop
  unsigned char mouseEndsSaver;  // full screen: hide cursor, mouse over the movie ends the saver
  unsigned char keyMode;         // 0 none, 1 outside 0x30..0x6F, 2 those plus movieKeys
  unsigned int movieWidth;       // pixels; 0 = not given
  unsigned int movieHeight;
  unsigned char hasSound;
  char movieKeys[kMovieKeysField + 1];
  char movieLocation[kMovieLocationField + 1];  // empty: FILE0000.SWF in the saver folder
};

struct SaverText {
  char saverName[kSaverNameField + 1];
  char descriptionText[kDescriptionField + 1];
  char linkText[kLinkTextField + 1];
  char linkURL[kLinkURLField + 1];
};

// Decodes the first `got` bytes of a header block (got may be anything from 0
// up; bytes past kSaverHeaderSize are ignored).
void DecodeSaverHeader(const unsigned char* bytes, size_t got, SaverHeader* out);
void DecodeSaverText(const unsigned char* bytes, size_t got, SaverText* out);

// The data file's name from the engine's long file name: the part before the
// last "." followed by ".dat". False when the name has no "." or the result
// does not fit in cap bytes.
bool DataFileNameFromLongName(const char* longName, char* out, size_t cap);
// The saver name: the long file name cut at its last ".". False as above.
bool SaverNameFromLongName(const char* longName, char* out, size_t cap);
