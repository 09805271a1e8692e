// Decoder benchmark: builds a corpus with a text-like and a binary-like part,
// compresses each with the package writer's encoder, and decodes it file to
// file with the installer's decoder core and with the plain baseline,
// printing MB/s per part and checking that all outputs are identical.
//
//   lzhuf-bench WORKDIR [MEBIBYTES_PER_PART]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lzenc.h"
#include "lzhuf.h"
#include "reference.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Small deterministic generator so the corpus is the same on every run.
struct Rng {
  unsigned long long s;
  explicit Rng(unsigned long long seed) : s(seed) {}
  unsigned Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(s >> 33);
  }
  unsigned Below(unsigned n) { return Next() % n; }
};

// Prose and markup: words of a generated vocabulary, drawn with a skewed
// (roughly Zipf) distribution, in sentences, lines and tagged sections.
Bytes MakeText(std::size_t size) {
  Rng rng(1);
  static const char* kSyl[] = {"ka", "lo", "mi", "ren", "sa", "tor", "ve", "an", "is", "ul",
                               "the", "ing", "er", "on", "st", "qu", "ph", "ex", "ly", "nd"};
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (unsigned k = 0, n = 1 + rng.Below(3); k < n; ++k) w += kSyl[rng.Below(20)];
    words.push_back(w);
  }
  std::string out;
  out.reserve(size + 200);
  unsigned col = 0;
  while (out.size() < size) {
    if (rng.Below(40) == 0) {
      out += "\r\n[Section" + std::to_string(rng.Below(100)) + "]\r\nKey=" +
             std::to_string(rng.Below(100000)) + "\r\n";
      col = 0;
    }
    for (unsigned k = 0, n = 4 + rng.Below(14); k < n; ++k) {
      unsigned r = rng.Below(1000);
      unsigned idx = (r * r / 1000) * 3 + rng.Below(3);  // frequent words first
      std::string w = words[idx % words.size()];
      if (k == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
      out += w;
      col += static_cast<unsigned>(w.size()) + 1;
      out += (k + 1 == n) ? ". " : (rng.Below(9) == 0 ? ", " : " ");
      if (col > 70) {
        out += "\r\n";
        col = 0;
      }
    }
  }
  out.resize(size);
  return Bytes(out.begin(), out.end());
}

// Program-like and data-like bytes, shaped like the files a package carries:
// machine code built from recurring instruction sequences with recurring
// operands, name tables, pointer tables, zero padding, palette images with
// runs, and embedded media that does not compress.
Bytes MakeBinary(std::size_t size) {
  Rng rng(2);
  Bytes out;
  out.reserve(size + 65536);
  auto put8 = [&out](unsigned v) { out.push_back(static_cast<unsigned char>(v)); };
  auto put32 = [&out](unsigned v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  unsigned targets[64];
  for (unsigned& a : targets) a = 0x401000 + rng.Below(0x30000);
  unsigned offsets[8] = {4, 8, 12, 16, 0x14, 0x1C, 0x24, 0x40};
  static const char* kNames[] = {"CreateFileA", "ReadFile", "WriteFile", "CloseHandle",
                                 "GetModuleFileNameA", "RegSetValueExA", "MessageBoxA",
                                 "DialogBoxParamA", "GetWindowsDirectoryA", "lstrcpyA",
                                 "SetFilePointer", "HeapAlloc", "PeekMessageA", "wsprintfA"};
  while (out.size() < size) {
    switch (rng.Below(8)) {
      case 0: case 1: case 2:  // functions
        for (int f = 0; f < 40; ++f) {
          put8(0x55); put8(0x8B); put8(0xEC);                      // push ebp; mov ebp, esp
          put8(0x83); put8(0xEC); put8(4 * (1 + rng.Below(16)));   // sub esp, n
          for (unsigned i = 0, n = 4 + rng.Below(20); i < n; ++i) {
            switch (rng.Below(7)) {
              case 0: put8(0xFF); put8(0x75); put8(offsets[rng.Below(8)]); break;   // push [ebp+x]
              case 1: put8(0xE8); put32(targets[rng.Below(64)] - 0x401000 - static_cast<unsigned>(out.size())); break;
              case 2: put8(0x85); put8(0xC0); put8(0x74); put8(rng.Below(64)); break;  // test; jz
              case 3: put8(0x8B); put8(0x45); put8(offsets[rng.Below(8)]); break;   // mov eax, [ebp+x]
              case 4: put8(0x68); put32(targets[rng.Below(64)]); break;            // push imm
              case 5: put8(0x89); put8(0x45); put8(0x100 - offsets[rng.Below(8)]); break;
              default: put8(0x33); put8(0xC0); break;                              // xor eax, eax
            }
          }
          put8(0xC9); put8(0xC3);                                  // leave; ret
          while (out.size() % 16) put8(0xCC);
        }
        break;
      case 3:  // names and pointers
        for (int i = 0; i < 60; ++i) {
          put32(0x5000 + 16 * rng.Below(200));
          const char* n = kNames[rng.Below(14)];
          out.insert(out.end(), n, n + std::strlen(n) + 1);
          if (out.size() & 1) put8(0);
        }
        for (unsigned i = 0, base = rng.Next() & 0xFFFF00; i < 400; ++i) put32(base + 4 * i);
        break;
      case 4:  // padding to the next 512-byte boundary
        do put8(0); while (out.size() % 512);
        break;
      case 5: {  // palette image rows with runs
        unsigned color = rng.Below(256);
        for (unsigned i = 0; i < 8192; ++i) {
          if (rng.Below(12) == 0) color = rng.Below(256);
          put8(color);
        }
        break;
      }
      case 6: {  // records
        unsigned base = rng.Next();
        for (unsigned i = 0; i < 300; ++i) {
          put32(base + i * 28);
          put32(rng.Below(5000));
          put8(i & 0xFF); put8(0); put8(rng.Below(3)); put8(0);
        }
        break;
      }
      default:  // embedded compressed media
        for (int i = 0; i < 5000; ++i) put8(rng.Next() & 0xFF);
        break;
    }
  }
  out.resize(size);
  return out;
}

bool WriteAll(const std::string& path, const Bytes& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

bool ReadAll(const std::string& path, Bytes* data) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  data->clear();
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->insert(data->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

unsigned long FileRead(void* h, unsigned char* d, unsigned long n) {
  return static_cast<unsigned long>(std::fread(d, 1, n, static_cast<std::FILE*>(h)));
}
unsigned long FileWrite(void* h, const unsigned char* d, unsigned long n) {
  return static_cast<unsigned long>(std::fwrite(d, 1, n, static_cast<std::FILE*>(h)));
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Decodes the stream file into the output file with one decoder and
// returns the best time over `rounds` runs (negative on an I/O failure).
template <class Fn>
double TimeDecode(const std::string& in, const std::string& out, int rounds, Fn decode) {
  double best = -1;
  for (int i = 0; i < rounds; ++i) {
    std::FILE* fi = std::fopen(in.c_str(), "rb");
    std::FILE* fo = std::fopen(out.c_str(), "wb");
    if (!fi || !fo) {
      if (fi) std::fclose(fi);
      if (fo) std::fclose(fo);
      return -1;
    }
    auto t0 = std::chrono::steady_clock::now();
    decode(fi, fo);
    std::fclose(fo);
    auto t1 = std::chrono::steady_clock::now();
    std::fclose(fi);
    double s = Seconds(t0, t1);
    if (best < 0 || s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lzhuf-bench WORKDIR [MEBIBYTES_PER_PART]\n");
    return 2;
  }
  std::string dir = argv[1];
  double mib = argc > 2 ? std::atof(argv[2]) : 4.5;
  std::size_t partSize = static_cast<std::size_t>(mib * 1024 * 1024);
  const int kRounds = 5;

  struct Part {
    const char* name;
    Bytes data;
  } parts[] = {{"text", MakeText(partSize)}, {"binary", MakeBinary(partSize)}};

  std::printf("%-8s %10s %10s %12s %12s %8s\n", "part", "bytes", "stored", "core MB/s",
              "plain MB/s", "speedup");
  bool identical = true;
  double totalBytes = 0, coreTime = 0, plainTime = 0;
  for (Part& p : parts) {
    std::string raw = dir + "/" + p.name + ".raw";
    std::string lzh = dir + "/" + p.name + ".lzh";
    std::string outCore = dir + "/" + p.name + ".core";
    std::string outPlain = dir + "/" + p.name + ".plain";
    Bytes stream = lzenc::Compress(p.data.data(), p.data.size());
    if (!WriteAll(raw, p.data) || !WriteAll(lzh, stream)) {
      std::fprintf(stderr, "lzhuf-bench: cannot write into %s\n", dir.c_str());
      return 2;
    }
    unsigned long declared = static_cast<unsigned long>(p.data.size());
    unsigned long stored = static_cast<unsigned long>(stream.size());

    // The two decoders take turns, so that a slow spell of a shared machine
    // does not fall on one of them only; each keeps its best time.
    double core = -1, plain = -1;
    for (int round = 0; round < kRounds; ++round) {
      double c = TimeDecode(lzh, outCore, 1, [&](std::FILE* fi, std::FILE* fo) {
        lzhuf::Input in = {FileRead, fi};
        lzhuf::Output out = {FileWrite, fo};
        lzhuf::Expand(in, out, declared, stored, nullptr, nullptr);
      });
      double b = TimeDecode(lzh, outPlain, 1, [&](std::FILE* fi, std::FILE* fo) {
        ReferenceDecode(fi, fo, declared, stored);
      });
      if (c < 0 || b < 0) {
        core = plain = -1;
        break;
      }
      if (core < 0 || c < core) core = c;
      if (plain < 0 || b < plain) plain = b;
    }
    if (core < 0 || plain < 0) {
      std::fprintf(stderr, "lzhuf-bench: cannot open the files in %s\n", dir.c_str());
      return 2;
    }
    Bytes a, b;
    bool same = ReadAll(outCore, &a) && ReadAll(outPlain, &b) && a == p.data && b == p.data;
    identical = identical && same;

    double mb = p.data.size() / 1e6;
    std::printf("%-8s %10zu %10zu %12.1f %12.1f %7.2fx%s\n", p.name, p.data.size(),
                stream.size(), mb / core, mb / plain, plain / core,
                same ? "" : "  OUTPUT DIFFERS");
    totalBytes += mb;
    coreTime += core;
    plainTime += plain;
  }
  std::printf("%-8s %10.0f %10s %12.1f %12.1f %7.2fx\n", "all", totalBytes * 1e6, "",
              totalBytes / coreTime, totalBytes / plainTime, plainTime / coreTime);
  std::printf("outputs %s\n", identical ? "byte-identical to the corpus" : "DIFFER");
  return identical ? 0 : 1;
}
