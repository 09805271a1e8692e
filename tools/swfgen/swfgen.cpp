// mvlf-swfgen: writes a small, valid, uncompressed SWF movie (frame size,
// version, frame rate, a background colour and a few frames) for the sample
// saver and the tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      cur_ = static_cast<uint8_t>(cur_ << 1 | ((value >> i) & 1));
      if (++used_ == 8) Flush();
    }
  }
  std::vector<uint8_t> Finish() {
    if (used_) {
      cur_ = static_cast<uint8_t>(cur_ << (8 - used_));
      Flush();
    }
    return bytes_;
  }

 private:
  void Flush() {
    bytes_.push_back(cur_);
    cur_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> bytes_;
  uint8_t cur_ = 0;
  int used_ = 0;
};

int BitsFor(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n + 1;  // the fields are signed in the file format
}

void Tag(std::vector<uint8_t>& out, int code, const std::vector<uint8_t>& body) {
  uint16_t head = static_cast<uint16_t>(code << 6 | (body.size() < 63 ? body.size() : 63));
  out.push_back(head & 0xFF);
  out.push_back(head >> 8);
  if (body.size() >= 63) {
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  out.insert(out.end(), body.begin(), body.end());
}

int Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: mvlf-swfgen --out FILE [--size WxH] [--version N] [--frames N] [--color RRGGBB]\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = nullptr;
  unsigned width = 640, height = 480, version = 6, frames = 12, color = 0x1E3C78;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--help") return Usage(0);
    if (!v) return Usage(2);
    ++i;
    if (a == "--out") out = v;
    else if (a == "--size" && std::sscanf(v, "%ux%u", &width, &height) == 2) {}
    else if (a == "--version") version = static_cast<unsigned>(std::atoi(v));
    else if (a == "--frames") frames = static_cast<unsigned>(std::atoi(v));
    else if (a == "--color") color = static_cast<unsigned>(std::strtoul(v, nullptr, 16));
    else return Usage(2);
  }
  if (!out || width == 0 || height == 0 || width > 8191 || height > 8191 || version == 0 ||
      version > 255 || frames == 0 || frames > 65535)
    return Usage(2);

  // Frame rectangle in twips: Xmin, Xmax, Ymin, Ymax with a common bit width.
  uint32_t xmax = width * 20, ymax = height * 20;
  int n = BitsFor(xmax > ymax ? xmax : ymax);
  BitWriter rect;
  rect.Put(static_cast<uint32_t>(n), 5);
  rect.Put(0, n);
  rect.Put(xmax, n);
  rect.Put(0, n);
  rect.Put(ymax, n);
  std::vector<uint8_t> body = rect.Finish();
  body.push_back(0);   // frame rate 12.0 as 8.8 fixed point
  body.push_back(12);
  body.push_back(static_cast<uint8_t>(frames & 0xFF));
  body.push_back(static_cast<uint8_t>(frames >> 8));
  Tag(body, 9, {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                static_cast<uint8_t>(color)});  // SetBackgroundColor
  for (unsigned f = 0; f < frames; ++f) Tag(body, 1, {});  // ShowFrame
  Tag(body, 0, {});                                         // End

  std::vector<uint8_t> file = {'F', 'W', 'S', static_cast<uint8_t>(version)};
  uint32_t length = static_cast<uint32_t>(8 + body.size());
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
  file.insert(file.end(), body.begin(), body.end());

  FILE* f = std::fopen(out, "wb");
  if (!f) {
    std::fprintf(stderr, "mvlf-swfgen: cannot write %s\n", out);
    return 1;
  }
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "mvlf-swfgen: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
