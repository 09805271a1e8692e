// LZHUF encoder: a hash-chain match finder with one step of lazy matching
// over the ring's preset spaces followed by the data, feeding SymbolWriter.
#include "lzenc.h"

#include <cstring>

namespace lzenc {
namespace {

const unsigned kRing = 4096;
const unsigned kLongest = 30;
const unsigned kShortest = 3;
const unsigned kPreset = kRing - kLongest;  // spaces before the first byte
const unsigned kMaxFreq = 0x8000;

// Prefix code of the upper six bits of a distance: code lengths 3 to 8, and
// how many of the 64 values have each length (in ascending order of value).
const unsigned char kValuesPerLength[6] = {1, 3, 8, 12, 24, 16};

struct PositionCode {
  unsigned char len[64];
  unsigned char code[64];
  PositionCode() {
    unsigned value = 0, next = 0;  // next: first 8-bit index of the value
    for (unsigned l = 3; l <= 8; ++l)
      for (unsigned k = 0; k < kValuesPerLength[l - 3]; ++k, ++value) {
        len[value] = static_cast<unsigned char>(l);
        code[value] = static_cast<unsigned char>(next >> (8 - l));
        next += 1u << (8 - l);
      }
  }
};
const PositionCode kPosition;

}  // namespace

SymbolWriter::SymbolWriter() {
  for (unsigned i = 0; i < kChars; ++i) {
    freq_[i] = 1;
    son_[i] = static_cast<std::uint16_t>(i + kNodes);
    prnt_[i + kNodes] = static_cast<std::uint16_t>(i);
  }
  for (unsigned i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
    freq_[j] = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
    son_[j] = static_cast<std::uint16_t>(i);
    prnt_[i] = prnt_[i + 1] = static_cast<std::uint16_t>(j);
  }
  freq_[kNodes] = 0xFFFF;
  prnt_[kRoot] = 0;
}

void SymbolWriter::PutBits(std::uint32_t value, unsigned count) {
  while (count--) {
    acc_ = (acc_ << 1) | ((value >> count) & 1u);
    if (++accLen_ == 8) {
      out_.push_back(static_cast<unsigned char>(acc_));
      acc_ = 0;
      accLen_ = 0;
    }
  }
}

void SymbolWriter::Symbol(unsigned symbol) {
  // The path from the root to the leaf, collected upward; codes can be longer
  // than 32 bits in principle, so keep them as a list of bits.
  unsigned char path[kNodes];
  unsigned depth = 0;
  for (unsigned node = prnt_[symbol + kNodes]; node != kRoot;) {
    unsigned parent = prnt_[node];
    path[depth++] = static_cast<unsigned char>(node - son_[parent]);
    node = parent;
  }
  while (depth) PutBits(path[--depth], 1);
  Count(symbol);
}

void SymbolWriter::Count(unsigned symbol) {
  if (freq_[kRoot] == kMaxFreq) Rebuild();
  unsigned c = prnt_[symbol + kNodes];
  do {
    unsigned k = ++freq_[c];
    if (k > freq_[c + 1]) {
      unsigned l = c + 1;
      while (k > freq_[l + 1]) ++l;
      freq_[c] = freq_[l];
      freq_[l] = static_cast<std::uint16_t>(k);
      unsigned a = son_[c], b = son_[l];
      prnt_[a] = static_cast<std::uint16_t>(l);
      if (a < kNodes) prnt_[a + 1] = static_cast<std::uint16_t>(l);
      prnt_[b] = static_cast<std::uint16_t>(c);
      if (b < kNodes) prnt_[b + 1] = static_cast<std::uint16_t>(c);
      son_[l] = static_cast<std::uint16_t>(a);
      son_[c] = static_cast<std::uint16_t>(b);
      c = l;
    }
    c = prnt_[c];
  } while (c != 0);
}

void SymbolWriter::Rebuild() {
  unsigned w = 0;
  for (unsigned i = 0; i < kNodes; ++i)
    if (son_[i] >= kNodes) {
      freq_[w] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
      son_[w] = son_[i];
      ++w;
    }
  for (unsigned i = 0, j = kChars; j < kNodes; i += 2, ++j) {
    unsigned f = freq_[i] + freq_[i + 1];
    unsigned k = j;
    while (k > 0 && f < freq_[k - 1]) {  // insertion keeps the order
      freq_[k] = freq_[k - 1];
      son_[k] = son_[k - 1];
      --k;
    }
    freq_[k] = static_cast<std::uint16_t>(f);
    son_[k] = static_cast<std::uint16_t>(i);
  }
  for (unsigned i = 0; i < kNodes; ++i) {
    unsigned k = son_[i];
    prnt_[k] = static_cast<std::uint16_t>(i);
    if (k < kNodes) prnt_[k + 1] = static_cast<std::uint16_t>(i);
  }
}

void SymbolWriter::Literal(unsigned char byte) { Symbol(byte); }

void SymbolWriter::Match(unsigned length, unsigned distance) {
  Symbol(256 + length - kShortest);
  unsigned high = distance >> 6;
  PutBits(kPosition.code[high], kPosition.len[high]);
  PutBits(distance & 0x3F, 6);
}

std::vector<unsigned char> SymbolWriter::Finish() {
  if (accLen_) PutBits(0, 8 - accLen_);
  return std::move(out_);
}

namespace {

// Hash chains over the text (the preset spaces, then the data), each
// position linked to the previous one with the same three-byte hash.
class MatchFinder {
 public:
  explicit MatchFinder(const std::vector<unsigned char>& text)
      : text_(text), head_(kHashSize, -1), prev_(kChainRing, -1) {}

  void Insert(std::size_t pos) {
    if (pos + kShortest > text_.size()) return;
    unsigned h = Hash(pos);
    prev_[pos % kChainRing] = head_[h];
    head_[h] = static_cast<long>(pos);
  }

  // The longest earlier match for `pos` (nearest first among equals) that
  // lies within the ring and not before the preset; length 0 when none.
  unsigned Find(std::size_t pos, unsigned* distance) const {
    std::size_t avail = text_.size() - pos;
    unsigned limit = avail < kLongest ? static_cast<unsigned>(avail) : kLongest;
    unsigned best = 0;
    if (limit < kShortest) return 0;
    const unsigned char* cur = &text_[pos];
    long q = head_[Hash(pos)];
    for (unsigned steps = 0; q >= 0 && steps < kMaxChain; ++steps) {
      std::size_t from = static_cast<std::size_t>(q);
      if (from >= pos || pos - from > kRing) break;
      const unsigned char* cand = &text_[from];
      if (cand[best] == cur[best] || best == 0) {
        unsigned len = 0;
        while (len < limit && cand[len] == cur[len]) ++len;
        if (len > best) {
          best = len;
          *distance = static_cast<unsigned>(pos - from - 1);
          if (len == limit) break;
        }
      }
      long older = prev_[from % kChainRing];
      if (older >= q) break;  // the link was reused by a newer position
      q = older;
    }
    return best >= kShortest ? best : 0;
  }

 private:
  static const unsigned kHashSize = 1u << 15;
  static const unsigned kChainRing = 2 * kRing;
  static const unsigned kMaxChain = 96;

  unsigned Hash(std::size_t pos) const {
    return ((text_[pos] << 10) ^ (text_[pos + 1] << 5) ^ text_[pos + 2]) & (kHashSize - 1);
  }

  const std::vector<unsigned char>& text_;
  std::vector<long> head_;
  std::vector<long> prev_;
};

}  // namespace

std::vector<unsigned char> Compress(const unsigned char* data, std::size_t size) {
  std::vector<unsigned char> text(kPreset + size, ' ');
  if (size) std::memcpy(&text[kPreset], data, size);
  MatchFinder finder(text);
  for (std::size_t i = 0; i < kPreset; ++i) finder.Insert(i);

  SymbolWriter writer;
  std::size_t pos = kPreset;
  while (pos < text.size()) {
    unsigned dist = 0;
    unsigned len = finder.Find(pos, &dist);
    finder.Insert(pos);
    if (len && len < kLongest && pos + 1 < text.size()) {
      unsigned nextDist = 0;
      if (finder.Find(pos + 1, &nextDist) > len) {
        writer.Literal(text[pos]);  // a longer match starts at the next byte
        ++pos;
        continue;
      }
    }
    if (len) {
      writer.Match(len, dist);
      for (std::size_t k = 1; k < len; ++k) finder.Insert(pos + k);
      pos += len;
    } else {
      writer.Literal(text[pos]);
      ++pos;
    }
  }
  return writer.Finish();
}

}  // namespace lzenc
