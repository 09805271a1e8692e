// mvlf-pack: builds, lists and extracts installer packages, and writes saver
// data files.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzenc.h"
#include "lzhuf.h"
#include "packwriter.h"

namespace {

const char kUsage[] =
    "usage: mvlf-pack COMMAND [OPTIONS]\n"
    "commands:\n"
    "  build     make an installer package from the stub and the payload files\n"
    "  list      show a package's directory\n"
    "  extract   write a package's entries under their installed names\n"
    "  datafile  write a saver data file\n"
    "  compress  compress a file into a raw LZHUF stream\n"
    "  expand    expand a raw LZHUF stream\n"
#ifdef _WIN32
    "  try       run a package's saver from a temporary folder, without installing it\n"
#endif
    "'mvlf-pack COMMAND --help' describes each command.\n";

const char kBuildHelp[] =
    "usage: mvlf-pack build --stub STUB --name NAME [--licence FILE] [--directx] [--compress]\n"
    "                       --out PKG\n"
    "                       ENGINE DATAFILE UNINSTALLER [CONTENT[:SUFFIX] ...]\n"
    "Fills the package directory into a copy of STUB and appends the files as stored\n"
    "entries in this order. The first content file is the movie. SUFFIX is the entry's\n"
    "name field (at most 16 characters), by default the file's extension in capitals.\n"
    "  --name NAME      the saver's name (1 to 259 characters)\n"
    "  --licence FILE   licence text shown before copying (LF line ends become CR LF)\n"
    "  --directx        check for DirectX 7 after an interactive installation\n"
    "  --compress       store every entry as an LZHUF stream, expanded when installed\n"
    "A licence too long for the stub's free room grows its resource section.\n";

const char kListHelp[] =
    "usage: mvlf-pack list PKG\n"
    "Shows the licence length, saver name, DirectX flag and every entry with its index,\n"
    "offset, stored and unpacked size, form (stored or LZHUF), name field, role and\n"
    "installed name.\n";

const char kExtractHelp[] =
    "usage: mvlf-pack extract PKG DIR\n"
    "Writes each entry into DIR under the file name the installer gives it\n"
    "(NAME.scr, NAME.dat, UNINSTAL.EXE, FILE0000.SWF, ...), expanding compressed\n"
    "entries as the installer does.\n";

const char kCompressHelp[] =
    "usage: mvlf-pack compress IN OUT\n"
    "Writes IN as a raw LZHUF stream (no header) to OUT, as a compressed entry holds it.\n"
    "Expanding it needs IN's size.\n";

const char kExpandHelp[] =
    "usage: mvlf-pack expand IN OUT SIZE\n"
    "Expands the raw LZHUF stream IN (all of its bytes) into SIZE bytes in OUT, as the\n"
    "installer expands an entry whose unpacked size is SIZE.\n";

const char kDataFileHelp[] =
    "usage: mvlf-pack datafile --out FILE --name NAME [--description FILE]\n"
    "                          [--scale-mode N] [--size-percent N] [--loop | --no-loop]\n"
    "                          [--mouse-ends-saver] [--key-mode N] [--movie-keys KEYS]\n"
    "                          [--movie-size WxH] [--has-sound] [--movie-url URL]\n"
    "Writes an 11,194-byte saver data file. With only --name it holds the usual\n"
    "header: scale mode 1, size 99%, looping, movie size 800x670, no sound.\n"
    "  --scale-mode N     0 movie size, 1 fit keeping proportions, 2 whole window\n"
    "  --size-percent N   0 to 255\n"
    "  --key-mode N       0 no keys, 1 keys outside digits and letters, 2 also --movie-keys\n"
    "  --movie-size WxH   frame size, 0x0 for not given\n";

int Fail(const std::string& msg) {
  fprintf(stderr, "mvlf-pack: %s\n", msg.c_str());
  return 1;
}

bool ReadFile(const std::string& path, Bytes* out, std::string* err) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *err = "cannot read " + path;
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    *err = "cannot read " + path;
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const Bytes& data, std::string* err) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  f.close();
  if (!f) {
    *err = "cannot write " + path;
    return false;
  }
  return true;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) return true;
  return false;
}

bool ParseInt(const std::string& text, int* out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *out = atoi(text.c_str());
  return true;
}

int Build(int argc, char** argv) {
  if (WantsHelp(argc, argv)) return fputs(kBuildHelp, stdout), 0;
  std::string stub, name, licence, out;
  bool haveName = false, directX = false, compress = false;
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    if (a == "--stub") {
      if (!value(&stub)) return Fail("build: --stub needs a file");
    } else if (a == "--name") {
      if (!value(&name)) return Fail("build: --name needs a name");
      haveName = true;
    } else if (a == "--licence" || a == "--license") {
      if (!value(&licence)) return Fail("build: --licence needs a file");
    } else if (a == "--out") {
      if (!value(&out)) return Fail("build: --out needs a file");
    } else if (a == "--directx") {
      directX = true;
    } else if (a == "--compress") {
      compress = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return Fail("build: unknown option " + a + " (see mvlf-pack build --help)");
    } else {
      files.push_back(a);
    }
  }
  if (stub.empty()) return Fail("build: --stub is required");
  if (!haveName) return Fail("build: --name is required");
  if (out.empty()) return Fail("build: --out is required");
  if (files.size() < 3) return Fail("build: ENGINE, DATAFILE and UNINSTALLER are required");

  BuildRequest req;
  std::string err;
  if (!ReadFile(stub, &req.stub, &err)) return Fail("build: " + err);
  req.saverName = name;
  req.directX = directX;
  if (!licence.empty()) {
    Bytes text;
    if (!ReadFile(licence, &text, &err)) return Fail("build: " + err);
    req.licence = LicenceTextFromFile(std::string(text.begin(), text.end()));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    std::string path = files[i], suffix;
    bool haveSuffix = false;
    if (i >= 3) {
      size_t colon = path.find_last_of(':');
      if (colon != std::string::npos && path.find('/', colon) == std::string::npos) {
        suffix = path.substr(colon + 1);
        path = path.substr(0, colon);
        haveSuffix = true;
      }
    }
    ContentFile f;
    if (!ReadFile(path, &f.data, &err)) return Fail("build: " + err);
    f.nameField = haveSuffix ? suffix : DefaultNameField(path);
    f.compress = compress;
    req.entries.push_back(std::move(f));
  }
  Bytes pkg;
  if (!BuildPackage(req, &pkg, &err)) return Fail("build: " + err);
  if (!WriteFile(out, pkg, &err)) return Fail("build: " + err);
  chmod(out.c_str(), 0755);
  return 0;
}

bool LoadPackage(const std::string& path, Bytes* data, ParsedPackage* p,
                 std::string* err) {
  if (!ReadFile(path, data, err)) return false;
  if (!ParsePackage(*data, p, err)) {
    *err = path + ": " + *err;
    return false;
  }
  return true;
}

int List(int argc, char** argv) {
  if (WantsHelp(argc, argv)) return fputs(kListHelp, stdout), 0;
  if (argc != 1) return Fail("list: expected one package (see mvlf-pack list --help)");
  Bytes data;
  ParsedPackage p;
  std::string err;
  if (!LoadPackage(argv[0], &data, &p, &err)) return Fail("list: " + err);
  printf("directory at offset %u, %u bytes free behind it\n", p.stub.layout.directoryOffset,
         p.stub.freeBytes);
  printf("licence: %u bytes\n", p.header.licenceLength);
  printf("saver name: \"%s\"\n", p.header.saverName);
  printf("DirectX check: %s\n", p.header.directX ? "yes" : "no");
  printf("entry count field: %u\n", p.header.entryCount);
  printf("%5s %10s %10s %10s %-6s  %-16s %-12s %s\n", "index", "offset", "stored", "unpacked",
         "form", "name", "role", "installed as");
  for (size_t i = 0; i < p.entries.size(); ++i) {
    const PackageEntry& e = p.entries[i];
    std::string installed;
    if (!InstalledFileName(static_cast<unsigned>(i), p.header.saverName, e, &installed, &err))
      installed = "(" + err + ")";
    printf("%5zu %10u %10u %10u %-6s  %-16s %-12s %s\n", i, e.offset, e.storedSize,
           e.unpackedSize, e.unpackedSize ? "LZHUF" : "stored",
           ("\"" + NameFieldText(e) + "\"").c_str(), EntryRole(static_cast<unsigned>(i)).c_str(),
           installed.c_str());
    if (static_cast<uint64_t>(e.offset) + e.storedSize > data.size())
      printf("      warning: entry %zu runs past the end of the file\n", i);
  }
  if (!p.terminated) printf("warning: the entry list has no terminator inside the file\n");
  return 0;
}

int Extract(int argc, char** argv) {
  if (WantsHelp(argc, argv)) return fputs(kExtractHelp, stdout), 0;
  if (argc != 2) return Fail("extract: expected a package and a folder (see mvlf-pack extract --help)");
  Bytes data;
  ParsedPackage p;
  std::string err, dir = argv[1];
  if (!LoadPackage(argv[0], &data, &p, &err)) return Fail("extract: " + err);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Fail("extract: " + dir + " is not a folder");
  for (size_t i = 0; i < p.entries.size(); ++i) {
    std::string name;
    if (!InstalledFileName(static_cast<unsigned>(i), p.header.saverName, p.entries[i], &name, &err))
      return Fail("extract: " + err);
    uint64_t written = 0;
    if (!ExtractEntryTo(data, p.entries[i], dir + "/" + name, &written, &err))
      return Fail("extract: entry " + std::to_string(i) + ": " + err);
    if (p.entries[i].unpackedSize == 0 && written < p.entries[i].storedSize)
      fprintf(stderr, "mvlf-pack: extract: entry %zu runs past the end of the file: %llu of %u bytes\n",
              i, static_cast<unsigned long long>(written), p.entries[i].storedSize);
  }
  return 0;
}

int Compress(int argc, char** argv) {
  if (WantsHelp(argc, argv)) return fputs(kCompressHelp, stdout), 0;
  if (argc != 2) return Fail("compress: expected IN and OUT (see mvlf-pack compress --help)");
  Bytes in;
  std::string err;
  if (!ReadFile(argv[0], &in, &err)) return Fail("compress: " + err);
  if (in.size() > 0x7FFFFFFFu) return Fail("compress: the input must be smaller than 2 GiB");
  Bytes stream = lzenc::Compress(in.data(), in.size());
  if (!WriteFile(argv[1], stream, &err)) return Fail("compress: " + err);
  printf("%zu bytes compressed to %zu bytes\n", in.size(), stream.size());
  return 0;
}

unsigned long ReadStdio(void* handle, unsigned char* data, unsigned long count) {
  return static_cast<unsigned long>(fread(data, 1, count, static_cast<FILE*>(handle)));
}

unsigned long WriteStdio(void* handle, const unsigned char* data, unsigned long count) {
  return static_cast<unsigned long>(fwrite(data, 1, count, static_cast<FILE*>(handle)));
}

int Expand(int argc, char** argv) {
  if (WantsHelp(argc, argv)) return fputs(kExpandHelp, stdout), 0;
  if (argc != 3) return Fail("expand: expected IN, OUT and SIZE (see mvlf-pack expand --help)");
  std::string sizeText = argv[2];
  if (sizeText.empty() || sizeText.size() > 10 ||
      sizeText.find_first_not_of("0123456789") != std::string::npos ||
      strtoull(sizeText.c_str(), nullptr, 10) > 0x7FFFFFFFull)
    return Fail("expand: SIZE must be a number of bytes below 2 GiB");
  unsigned long size = strtoul(sizeText.c_str(), nullptr, 10);
  FILE* in = fopen(argv[0], "rb");
  if (!in) return Fail(std::string("expand: cannot read ") + argv[0]);
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFll) {
    fclose(in);
    return Fail(std::string("expand: ") + argv[0] + " is not a file of at most 4 GiB");
  }
  FILE* out = fopen(argv[1], "wb");
  if (!out) {
    fclose(in);
    return Fail(std::string("expand: cannot write ") + argv[1]);
  }
  lzhuf::Input src = {ReadStdio, in};
  lzhuf::Output dst = {WriteStdio, out};
  lzhuf::End end;
  lzhuf::Expand(src, dst, size, static_cast<unsigned long>(st.st_size), nullptr, &end);
  bool readFailed = ferror(in) != 0;
  fclose(in);
  if (fclose(out) != 0 || end == lzhuf::kShortWrite)
    return Fail(std::string("expand: cannot write ") + argv[1]);
  if (readFailed) return Fail(std::string("expand: cannot read ") + argv[0]);
  return 0;
}

int DataFile(int argc, char** argv) {
  if (WantsHelp(argc, argv)) return fputs(kDataFileHelp, stdout), 0;
  DataFileOptions o;
  std::string out, description;
  bool haveName = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i], v;
    auto value = [&]() {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    auto number = [&](int* target) {
      if (!value()) return false;
      return ParseInt(v, target);
    };
    if (a == "--out") {
      if (!value()) return Fail("datafile: --out needs a file");
      out = v;
    } else if (a == "--name") {
      if (!value()) return Fail("datafile: --name needs a name");
      o.name = v;
      haveName = true;
    } else if (a == "--description") {
      if (!value()) return Fail("datafile: --description needs a file");
      description = v;
    } else if (a == "--scale-mode") {
      if (!number(&o.scaleMode)) return Fail("datafile: --scale-mode needs a number");
    } else if (a == "--size-percent") {
      if (!number(&o.sizePercent)) return Fail("datafile: --size-percent needs a number");
    } else if (a == "--key-mode") {
      if (!number(&o.keyMode)) return Fail("datafile: --key-mode needs a number");
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a == "--no-loop") {
      o.loop = false;
    } else if (a == "--mouse-ends-saver") {
      o.mouseEndsSaver = true;
    } else if (a == "--has-sound") {
      o.hasSound = true;
    } else if (a == "--movie-keys") {
      if (!value()) return Fail("datafile: --movie-keys needs the keys");
      o.movieKeys = v;
    } else if (a == "--movie-url") {
      if (!value()) return Fail("datafile: --movie-url needs a URL");
      o.movieUrl = v;
    } else if (a == "--movie-size") {
      size_t x;
      if (!value() || (x = v.find('x')) == std::string::npos ||
          !ParseInt(v.substr(0, x), &o.movieWidth) || !ParseInt(v.substr(x + 1), &o.movieHeight))
        return Fail("datafile: --movie-size needs WIDTHxHEIGHT");
    } else {
      return Fail("datafile: unknown argument " + a + " (see mvlf-pack datafile --help)");
    }
  }
  if (out.empty()) return Fail("datafile: --out is required");
  if (!haveName) return Fail("datafile: --name is required");
  std::string err;
  if (!description.empty()) {
    Bytes text;
    if (!ReadFile(description, &text, &err)) return Fail("datafile: " + err);
    o.description = LicenceTextFromFile(std::string(text.begin(), text.end()));
  }
  Bytes file;
  if (!BuildDataFile(o, &file, &err)) return Fail("datafile: " + err);
  if (!WriteFile(out, file, &err)) return Fail("datafile: " + err);
  return 0;
}

}  // namespace

#ifdef _WIN32
int TryPackage(int argc, char** argv);  // try_win32.cpp
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs(kUsage, stderr);
    return 1;
  }
  std::string cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") return fputs(kUsage, stdout), 0;
  if (cmd == "build") return Build(argc - 2, argv + 2);
  if (cmd == "list") return List(argc - 2, argv + 2);
  if (cmd == "extract") return Extract(argc - 2, argv + 2);
  if (cmd == "datafile") return DataFile(argc - 2, argv + 2);
  if (cmd == "compress") return Compress(argc - 2, argv + 2);
  if (cmd == "expand") return Expand(argc - 2, argv + 2);
#ifdef _WIN32
  if (cmd == "try") return TryPackage(argc - 2, argv + 2);
#endif
  fprintf(stderr, "mvlf-pack: unknown command %s\n%s", cmd.c_str(), kUsage);
  return 1;
}
