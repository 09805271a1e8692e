// Text as the package holds it: read as UTF-8 (a byte-order mark dropped) or
// as UTF-16 with a byte-order mark, and written in one of the single-byte
// Windows ANSI code pages that the installer and the engine display it in.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct CodePageTable {
  int number;
  const char* name;
  const uint16_t* high;  // code points of bytes 0x80..0xFF; 0 where undefined
};
extern const CodePageTable kCodePages[];
extern const size_t kCodePageCount;
const int kDefaultCodePage = 1252;

// The table of a code page number, or nullptr when it is not one of them.
const CodePageTable* FindCodePage(int number);
// "874, 1250 to 1258": the numbers offered, for help and errors.
std::string CodePageList();

// Decodes raw text: a UTF-8 byte-order mark is dropped, UTF-16 (LE or BE)
// with a byte-order mark is converted, anything else must be UTF-8. On
// failure *err says where the bytes stop being text.
bool DecodeText(const std::vector<uint8_t>& raw, std::u32string* text, std::string* err);
bool DecodeUtf8(const std::string& s, std::u32string* text, std::string* err);

// Where character `index` of `text` stands: "line L, column C" for text of
// several lines, "character N" for a one-line string (both from 1).
std::string DescribePosition(const std::u32string& text, size_t index, bool multiLine);
// "U+00E9 (é)" for messages; control characters without the glyph.
std::string DescribeChar(char32_t c);

// Writes `text` in code page `cp`. A character the code page lacks, or a NUL
// when allowNul is false, is refused with its position.
bool EncodeAnsi(const std::u32string& text, const CodePageTable& cp, bool multiLine,
                bool allowNul, std::string* out, std::string* err);
// Back from the code page to UTF-8 (undefined bytes become U+FFFD), for showing
// a package's texts.
std::string AnsiToUtf8(const std::string& ansi, const CodePageTable& cp);
std::string Utf8FromCodePoints(const std::u32string& text);

// A file's text in the code page: DecodeText, then EncodeAnsi with several lines.
bool FileTextToAnsi(const std::vector<uint8_t>& raw, const CodePageTable& cp, bool allowNul,
                    std::string* out, std::string* err);
// A one-line UTF-8 string (a name from the command line) in the code page.
bool StringToAnsi(const std::string& utf8, const CodePageTable& cp, std::string* out,
                  std::string* err);
