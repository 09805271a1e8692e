// Writes the fuzzers' starting inputs, made with the builders the unit tests
// use, into one folder per target under SEEDS_DIR:
//   lzhuf      encoder streams of text, runs and table-like bytes, framed as
//              the decoder target expects, in each size class
//   roundtrip  raw samples
//   package    fake stubs and packages (stored, compressed, with a licence,
//              with a grown resource section, damaged)
//   datafile   data files as mvlf-pack writes them, the shipped header, a
//              short file
//   log        INSTALL.LOG files as the installer writes them, other line
//              ends, and the hostile lines the uninstaller must skip
//   pack       the packages again
//
//   mvlf_fuzz_seeds SEEDS_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "fake_pe.h"
#include "lzenc.h"
#include "packwriter.h"

namespace {

void Put32(Bytes* b, unsigned long v) {
  for (int k = 0; k < 4; ++k) b->push_back(static_cast<unsigned char>(v >> (8 * k)));
}

bool Save(const std::string& path, const Bytes& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

struct Corpus {
  std::string dir;
  int n = 0;
  bool ok = true;
  void Add(const Bytes& b) { ok = Save(dir + "/seed" + std::to_string(n++), b) && ok; }
  void Add(const std::string& s) { Add(Bytes(s.begin(), s.end())); }
};

Bytes Text(size_t size) {
  std::string text;
  while (text.size() < size) text += "The saver folder holds the movie and the data file. ";
  return Bytes(text.begin(), text.begin() + size);
}

void CodecSeeds(Corpus* lzhuf, Corpus* roundtrip) {
  std::vector<Bytes> samples;
  samples.push_back(Text(3000));
  samples.emplace_back(130000, 0);  // passes a check point from a short stream
  Bytes table;
  for (unsigned i = 0; table.size() < 4000; ++i) Put32(&table, i * 28 + 69632);
  samples.push_back(table);
  Bytes mixed(samples[0].begin(), samples[0].begin() + 500);
  for (unsigned i = 0; i < 600; ++i) mixed.push_back(static_cast<unsigned char>(i * 7919 >> 3));
  samples.push_back(mixed);

  unsigned param = 0;
  for (const Bytes& s : samples) {
    Bytes stream = lzenc::Compress(s.data(), s.size());
    // Size classes of the decoder target: small, small with short reads,
    // large with short reads; huge, and huge with a short write and a stop,
    // only from the long run of zeros.
    std::vector<unsigned char> classes = {0x00, 0x01, 0x71};
    if (s.size() > 100000) classes = {0x00, 0x78, 0x7E};
    for (unsigned char flags : classes) {
      Bytes seed;
      seed.push_back(flags);
      Put32(&seed, static_cast<unsigned long>(s.size()));
      Put32(&seed, static_cast<unsigned long>(stream.size()));
      seed.push_back(static_cast<unsigned char>(param++));
      seed.insert(seed.end(), stream.begin(), stream.end());
      lzhuf->Add(seed);
    }
    roundtrip->Add(Bytes(s.begin(), s.begin() + (s.size() < 4096 ? s.size() : 4096)));
  }
}

BuildRequest Request(const Bytes& stub, bool compress, const std::string& licence) {
  BuildRequest r;
  r.stub = stub;
  r.saverName = "Night Sky";
  r.licence = licence;
  const char* names[] = {".SCR", ".DAT", ".EXE", ".SWF", ".TXT"};
  const size_t sizes[] = {3000, 700, 2100, 4200, 90};
  for (int i = 0; i < 5; ++i) {
    ContentFile f;
    f.data = Text(sizes[i]);
    f.data[0] = static_cast<uint8_t>('A' + i);
    f.nameField = names[i];
    f.compress = compress;
    r.entries.push_back(f);
  }
  return r;
}

bool PackageSeeds(Corpus* package, Corpus* pack) {
  Bytes stub = fakepe::MakePe(fakepe::StubResources());
  std::vector<Bytes> files = {stub};
  struct Variant {
    bool compress;
    std::string licence;
    size_t room;
  };
  const Variant variants[] = {{false, "", 2560},
                              {true, "", 2560},
                              {false, "Terms\r\nof use\r\n", 2560},
                              {false, std::string(3000, 'L'), 64}};  // grows the section
  for (const Variant& v : variants) {
    Bytes pkg;
    std::string err;
    Bytes s = fakepe::MakePe(fakepe::StubResources(v.room));
    if (!BuildPackage(Request(s, v.compress, v.licence), &pkg, &err)) {
      std::fprintf(stderr, "seeds: %s\n", err.c_str());
      return false;
    }
    files.push_back(pkg);
  }
  // Damaged: no ".rsrc" section, and a tree that points past the section.
  files.push_back(fakepe::MakePe(fakepe::StubResources(), ".data"));
  Bytes bad = files[1];
  fakepe::Put32(bad, fakepe::kRsrcRaw + 16 + 4, 0x8000FFF0u);
  files.push_back(bad);
  for (const Bytes& f : files) {
    package->Add(f);
    pack->Add(f);
  }
  return true;
}

bool DataFileSeeds(Corpus* datafile) {
  DataFileOptions plain;
  plain.name = "Night Sky";
  plain.description = "Stars over the hills.\r\nPress a key to end.";
  DataFileOptions keys = plain;
  keys.keyMode = 2;
  keys.movieKeys = "ARROWS 0123 xyz";
  keys.mouseEndsSaver = true;
  keys.hasSound = true;
  keys.scaleMode = 0;
  keys.sizePercent = 255;
  DataFileOptions url = plain;
  url.movieUrl = "http://example.invalid/movies/night.swf";
  url.movieWidth = 0;
  url.movieHeight = 0;
  url.scaleMode = 2;
  for (const DataFileOptions* o : {&plain, &keys, &url}) {
    Bytes f;
    std::string err;
    if (!BuildDataFile(*o, &f, &err)) {
      std::fprintf(stderr, "seeds: %s\n", err.c_str());
      return false;
    }
    datafile->Add(f);
  }
  // The shipped header with nothing behind it, and a file with every field full.
  datafile->Add(Bytes{0x00, 0x08, 0x01, 0x63, 0x01, 0x00, 0x00, 0x00, 0x20, 0x03, 0x9E, 0x02});
  datafile->Add(Bytes(11150, 0xFF));
  return true;
}

void LogSeeds(Corpus* log) {
  const std::string folder = "C:\\ProgramData\\Tarnwick LLC\\Moonvale\\Night Sky\\";
  const std::string fresh = "C:\\windows\\Night Sky.scr\r\n" + folder + "Night Sky.dat\r\n" + folder +
                            "UNINSTAL.EXE\r\n" + folder + "FILE0000.SWF\r\n";
  log->Add(fresh);
  log->Add(fresh + fresh);  // installed twice
  std::string lf = fresh;
  for (size_t at; (at = lf.find('\r')) != std::string::npos;) lf.erase(at, 1);
  log->Add(lf + "\n\n" + std::string(1, '\0') + folder + "FILE0001.TXT");
  log->Add("C:\\windows\\Night Sky.scr\r\n" + folder + std::string(300, 'x') + "\r\n");
  log->Add("D:\\Data\\Night.Sky.exe\r\n");
  // Lines that name files which are not the installation's own.
  log->Add(fresh + "C:\\victim\\keep.txt\r\nC:\\windows\\system32\\kernel32.dll\r\n"
                   "..\\Other Saver\\keep2.txt\r\n" + folder + "..\\Other Saver\\keep3.txt\r\n"
                   "\\\\?\\C:\\victim\\d.txt\r\nC:/victim/e.txt\r\n" + folder + "sub\\f.txt\r\n");
  log->Add("C:\\windows\\Other Saver.scr\r\n" + folder + "UNINSTAL.EXE\r\n");
  log->Add("C:\\windows\\100% Night.scr\r\nFILE0000.SWF\r\n\\ProgramData\\x.txt\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string root = argv[1];
  Corpus lzhuf{root + "/lzhuf"}, roundtrip{root + "/roundtrip"}, package{root + "/package"},
      datafile{root + "/datafile"}, log{root + "/log"}, pack{root + "/pack"};
  CodecSeeds(&lzhuf, &roundtrip);
  if (!PackageSeeds(&package, &pack) || !DataFileSeeds(&datafile)) return 1;
  LogSeeds(&log);
  for (const Corpus* c : {&lzhuf, &roundtrip, &package, &datafile, &log, &pack})
    if (!c->ok) return 1;
  return 0;
}
