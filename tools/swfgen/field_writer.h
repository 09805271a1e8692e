// What movies about text fields and loading need beside the SWF writer: a
// PNG of 8-bit RGB pixels (a picture beside the movie) and the body of a
// DefineEditText tag.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

// rgb: 0xRRGGBB per pixel, rows top to bottom, width * height of them.
std::string Png(int width, int height, const std::vector<uint32_t>& rgb);

// DefineEditText: a width x height pixel box at the origin, device text
// (no font) in black, the flag bytes given (the text-colour and has-text
// flags are set here), bound to `variable` ("" for none).
std::vector<uint8_t> EditTextBody(uint16_t id, int width, int height, uint8_t flags1, uint8_t flags2,
                                  const std::string& variable, const std::string& initial);

}  // namespace swfw
