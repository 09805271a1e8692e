// mvlf-field-movies DIR: writes the engine tests' movie that loads a picture
// from beside itself and shows a text field (loadpic.swf), and the picture
// (loadpic.png: 200 x 100 pixels, the left half red, the right half green).
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "avm1_asm.h"
#include "swf_writer.h"

namespace {

std::string Png(int width, int height, const std::vector<uint32_t>& rgb) {
  auto u32 = [](std::string* s, uint32_t v) {
    for (int i = 3; i >= 0; --i) *s += static_cast<char>(v >> (8 * i));
  };
  auto chunk = [&](std::string* out, const char* type, const std::string& data) {
    u32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    *out += body;
    u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      uint32_t c = rgb[static_cast<size_t>(y * width + x)];
      raw += static_cast<char>(c >> 16), raw += static_cast<char>(c >> 8), raw += static_cast<char>(c);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(&z[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  z.resize(size);
  std::string ihdr;
  u32(&ihdr, static_cast<uint32_t>(width));
  u32(&ihdr, static_cast<uint32_t>(height));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(&png, "IHDR", ihdr);
  chunk(&png, "IDAT", z);
  chunk(&png, "IEND", "");
  return png;
}

bool Write(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, size, f) == size;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "mvlf-field-movies: %s: cannot write\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mvlf-field-movies DIR\n");
    return 2;
  }
  swfw::Tags root;
  root.Background(swfw::Rgb(0x102040));
  // holder at (100, 100) gets pic.png through a MovieClipLoader whose
  // onLoadInit doubles its width; a path out of the folder is refused
  // quietly; a field at (400, 300) shows "Hi" on yellow in a blue frame.
  avm1asm::DoAction(root, avm1asm::Asm(R"(
    push 1, "holder", 2, "_root"; getvariable; push "createEmptyMovieClip"; callmethod; pop
    push "holder"; getvariable; push "_x", 100; setmember
    push "holder"; getvariable; push "_y", 100; setmember
    push 2, "other", 2, "_root"; getvariable; push "createEmptyMovieClip"; callmethod; pop
    push "mcl", 0, "MovieClipLoader"; newobject; setvariable
    push "l", 0, "Object"; newobject; setvariable
    push "l"; getvariable; push "onLoadInit"; function "" t { push "t"; getvariable; push "_xscale", 200; setmember }; setmember
    push "l"; getvariable; push 1, "mcl"; getvariable; push "addListener"; callmethod; pop
    push "holder"; getvariable; push "pic.png", 2, "mcl"; getvariable; push "loadClip"; callmethod; pop
    push "other"; getvariable; push "../pic.png", 2, "mcl"; getvariable; push "loadClip"; callmethod; pop
    push 80, 300, 300, 400, 3, "tf", 6, "_root"; getvariable; push "createTextField"; callmethod; pop
    push "tf"; getvariable; push "background", true; setmember
    push "tf"; getvariable; push "backgroundColor", 16776960; setmember
    push "tf"; getvariable; push "border", true; setmember
    push "tf"; getvariable; push "borderColor", 255; setmember
    push "tf"; getvariable; push "text", "Hi"; setmember
    push "fmt", 0, 48, "_sans", 3, "TextFormat"; newobject; setvariable
    push "fmt"; getvariable; push 1, "tf"; getvariable; push "setTextFormat"; callmethod; pop
  )"));
  root.ShowFrame();
  avm1asm::DoAction(root, avm1asm::Asm("stop"));
  root.ShowFrame();
  swfw::MovieOptions o;
  o.width = 800;
  o.height = 600;
  std::vector<uint8_t> swf = swfw::Finish(root, o);
  std::vector<uint32_t> rgb(200 * 100);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = i % 200 < 100 ? 0xFF0000 : 0x00FF00;
  std::string png = Png(200, 100, rgb);
  std::string dir = argv[1];
  if (!Write(dir + "/loadpic.swf", swf.data(), swf.size()) || !Write(dir + "/loadpic.png", png.data(), png.size())) return 1;
  return 0;
}
