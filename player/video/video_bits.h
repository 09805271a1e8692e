// Bits most significant first, as video packets store them; reads past the
// end give zeros and mark the reader, so a loop over a cut stream ends.
#pragma once
#include <cstddef>
#include <cstdint>

namespace player {
namespace video {

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}
  // The next n bits (n <= 24) without taking them.
  uint32_t Peek(int n) const {
    uint32_t v = 0;
    size_t byte = pos_ >> 3;
    for (int i = 0; i < 4; ++i) v = v << 8 | (byte + i < bits_ / 8 ? data_[byte + i] : 0);
    return (v << (pos_ & 7)) >> (32 - n);
  }
  void Skip(int n) {
    pos_ += static_cast<size_t>(n);
    if (pos_ > bits_) over_ = true;
  }
  uint32_t Get(int n) {
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // n bits as a two's complement number.
  int Signed(int n) {
    int v = static_cast<int>(Get(n));
    return v >= 1 << (n - 1) ? v - (1 << n) : v;
  }
  bool ok() const { return !over_; }
  size_t left() const { return over_ ? 0 : bits_ - pos_; }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t pos_ = 0;
  bool over_ = false;
};

}  // namespace video
}  // namespace player
