// mvlf-field-movies DIR: writes the engine tests' movie that loads a picture
// from beside itself and shows a text field (loadpic.swf), and the picture
// (loadpic.png: 200 x 100 pixels, the left half red, the right half green),
// with an edit text that shows a variable.
#include <cstdio>
#include <string>
#include <vector>

#include "avm1_asm.h"
#include "field_writer.h"
#include "swf_writer.h"

namespace {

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
  // An edit text bound to "count" in a bordered box at (100, 400), 200 x 40:
  // it shows 7, the value the script gives the variable.
  root.Raw(37, swfw::EditTextBody(1, 200, 40, 0x08, 0x08, "count", "0"));
  swfw::PlaceOptions field;
  field.character = 1;
  field.name = "counter";
  swfw::Matrix at = swfw::Translate(2000, 8000);
  field.matrix = &at;
  root.PlaceWith(10, field);
  avm1asm::DoAction(root, avm1asm::Asm("push \"count\", 7; setvariable"));
  root.ShowFrame();
  avm1asm::DoAction(root, avm1asm::Asm("stop"));
  root.ShowFrame();
  swfw::MovieOptions o;
  o.width = 800;
  o.height = 600;
  std::vector<uint8_t> swf = swfw::Finish(root, o);
  std::vector<uint32_t> rgb(200 * 100);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = i % 200 < 100 ? 0xFF0000 : 0x00FF00;
  std::string png = swfw::Png(200, 100, rgb);
  std::string dir = argv[1];
  if (!Write(dir + "/loadpic.swf", swf.data(), swf.size()) || !Write(dir + "/loadpic.png", png.data(), png.size())) return 1;
  return 0;
}
