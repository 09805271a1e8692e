// The saver data file (saver name + ".dat" in the saver folder): a 654-byte
// header of display and input options followed by a 10,496-byte text block.
// Its layout, a portable decoder and the encoder the package writer and the
// tests use; settings/saver_data_win32.h reads the file.
//
// Strings end at their NUL or at the end of their field, whichever is first;
// the decoded copies are always NUL-terminated. Bytes missing from a short
// block decode as zeros (options 0, empty strings).
#pragma once
#include <stddef.h>

enum {
  kSaverHeaderSize = 654,
  kSaverTextSize = 10496,
  // What the authoring tool writes: both blocks and 44 bytes no one reads.
  kSaverDataFileSize = 11194,
};

// Header: file offsets; numbers are little-endian.
enum {
  kHeaderMarkOffset = 1,  // not read by the engine; the shipped files hold kHeaderMark
  kHeaderMark = 8,
  kScaleModeOffset = 2,
  kSizePercentOffset = 3,
  kLoopMovieOffset = 4,
  kMouseEndsSaverOffset = 5,
  kKeyModeOffset = 6,
  kMovieWidthOffset = 8,   // u16
  kMovieHeightOffset = 10,  // u16
  kHasSoundOffset = 12,
  kMovieKeysOffset = 13,
  kMovieKeysField = 128,
  kMovieLocationOffset = 141,
  kMovieLocationField = 513,
};

// Text block: offsets within the block, which starts at file offset
// kSaverHeaderSize. The rest of the block, from 4864, is not read.
enum {
  kDataSaverNameOffset = 0,
  kDataSaverNameField = 256,
  kDescriptionOffset = 256,
  kDescriptionField = 4096,
  kLinkTextOffset = 4352,
  kLinkTextField = 256,
  kLinkURLOffset = 4608,
  kLinkURLField = 256,
};

static_assert(kMovieLocationOffset + kMovieLocationField == kSaverHeaderSize,
              "the header ends with the movie location");
static_assert(kLinkURLOffset + kLinkURLField <= kSaverTextSize, "the links lie inside the text block");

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
  char saverName[kDataSaverNameField + 1];
  char descriptionText[kDescriptionField + 1];
  char linkText[kLinkTextField + 1];
  char linkURL[kLinkURLField + 1];
};

// Decodes the first `got` bytes of a header block (got may be anything from 0
// up; bytes past kSaverHeaderSize are ignored).
void DecodeSaverHeader(const unsigned char* bytes, size_t got, SaverHeader* out);
void DecodeSaverText(const unsigned char* bytes, size_t got, SaverText* out);

// Encode a block into kSaverHeaderSize / kSaverTextSize bytes at out: the
// fields, the header mark, zeros elsewhere. A string takes at most its
// field's size (one that fills the field has no NUL); widths and heights
// keep their low 16 bits. Decoding the result gives the same record back.
void EncodeSaverHeader(const SaverHeader& in, unsigned char* out);
void EncodeSaverText(const SaverText& in, unsigned char* out);

// The data file's name from the engine's long file name: the part before the
// last "." followed by ".dat". False when the name has no "." or the result
// does not fit in cap bytes.
bool DataFileNameFromLongName(const char* longName, char* out, size_t cap);
// The saver name: the long file name cut at its last ".". False as above.
bool SaverNameFromLongName(const char* longName, char* out, size_t cap);
