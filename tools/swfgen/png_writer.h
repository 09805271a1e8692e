// A PNG of 8-bit RGB pixels, for test pictures beside test movies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

// rgb: 0xRRGGBB per pixel, rows top to bottom, width * height of them.
std::string Png(int width, int height, const std::vector<uint32_t>& rgb);

}  // namespace swfw
