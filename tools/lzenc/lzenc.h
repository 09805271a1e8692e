// LZHUF stream encoder for the package writer: the counterpart of the
// installer's decoder (4,096-byte ring preset with 4,066 spaces, the first
// byte at ring position 4066, matches of 3 to 30 bytes at distances 0 to
// 4,095, adaptive Huffman code over 284 symbols, no header, the last byte
// padded with zero bits).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzenc {

// Writes a stream symbol by symbol, keeping the same adaptive tree as the
// decoder. Also used to build streams that no match finder would choose.
class SymbolWriter {
 public:
  SymbolWriter();
  // A literal byte (symbols 0 to 255).
  void Literal(unsigned char byte);
  // A copy of `length` bytes (3 to 30) starting `distance` + 1 bytes back
  // (0 to 4,095) from the next ring position.
  void Match(unsigned length, unsigned distance);
  // The code bits written so far.
  std::size_t bits() const { return out_.size() * 8 + accLen_; }
  // The stream, its last byte padded with zero bits. Ends the writer.
  std::vector<unsigned char> Finish();

 private:
  static const unsigned kChars = 284;
  static const unsigned kNodes = 2 * kChars - 1;
  static const unsigned kRoot = kNodes - 1;

  void Symbol(unsigned symbol);
  void PutBits(std::uint32_t value, unsigned count);
  void Count(unsigned symbol);
  void Rebuild();

  std::uint16_t freq_[kNodes + 1];
  std::uint16_t son_[kNodes];
  std::uint16_t prnt_[kNodes + kChars];
  std::vector<unsigned char> out_;
  std::uint32_t acc_ = 0;
  unsigned accLen_ = 0;
};

// Compresses `size` bytes (at most 0x7FFFFFFF) into a stream that decodes to
// exactly those bytes when declared with that size.
std::vector<unsigned char> Compress(const unsigned char* data, std::size_t size);

}  // namespace lzenc
