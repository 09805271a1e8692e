// Writes the fuzzers' starting inputs: encoder streams of text, runs and
// table-like bytes framed as the decoder target expects, and raw samples
// for the round-trip target.
//
//   lzhuf-fuzz-seeds DECODER_DIR ROUNDTRIP_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "lzenc.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put32(Bytes* b, unsigned long v) {
  for (int k = 0; k < 4; ++k) b->push_back(static_cast<unsigned char>(v >> (8 * k)));
}

bool Save(const std::string& path, const Bytes& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::vector<Bytes> samples;
  std::string text;
  while (text.size() < 3000) text += "The saver folder holds the movie and the data file. ";
  samples.emplace_back(text.begin(), text.end());
  samples.emplace_back(130000, 0);  // passes a check point from a short stream
  Bytes table;
  for (unsigned i = 0; table.size() < 4000; ++i) Put32(&table, i * 28 + 69632);
  samples.push_back(table);
  Bytes mixed(samples[0].begin(), samples[0].begin() + 500);
  for (unsigned i = 0; i < 600; ++i) mixed.push_back(static_cast<unsigned char>(i * 7919 >> 3));
  samples.push_back(mixed);

  int n = 0;
  for (const Bytes& s : samples) {
    Bytes stream = lzenc::Compress(s.data(), s.size());
    for (unsigned char flags : {8, 9, 14}) {
      Bytes seed;
      seed.push_back(flags);
      Put32(&seed, static_cast<unsigned long>(s.size()));
      Put32(&seed, static_cast<unsigned long>(stream.size()));
      seed.push_back(static_cast<unsigned char>(n));
      seed.insert(seed.end(), stream.begin(), stream.end());
      if (!Save(std::string(argv[1]) + "/seed" + std::to_string(n++), seed)) return 1;
    }
    Bytes raw(s.begin(), s.begin() + (s.size() < 4096 ? s.size() : 4096));
    if (!Save(std::string(argv[2]) + "/seed" + std::to_string(n++), raw)) return 1;
  }
  return 0;
}
