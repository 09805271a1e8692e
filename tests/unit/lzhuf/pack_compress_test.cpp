// Compressed entries in the package writer: the directory fields, reading
// them back as the installer would install them, and the mvlf-pack
// commands that make and expand raw streams.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../installer/fake_pe.h"
#include "packwriter.h"
#include "../pack/fixtures.h"
#include "../pack/temp_dir_test.h"

namespace {

Bytes Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "Moonvale screen saver payload, entry by entry. ";
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

TEST(PackCompress, EntriesAreStreamsThatExpandToTheirFiles) {
  BuildRequest r;
  r.stub = fakepe::MakePe(fakepe::StubResources());
  r.saverName = "Night Sky";
  r.entries = {{Text(70000), ".SCR", true}, {Text(11194), ".DAT", true},
               {Bytes(1, 'u'), ".EXE", true}, {Text(2048), ".SWF", false}};
  Bytes pkg;
  std::string err;
  ASSERT_TRUE(BuildPackage(r, &pkg, &err)) << err;
  ParsedPackage p;
  ASSERT_TRUE(ParsePackage(pkg, &p, &err)) << err;
  ASSERT_EQ(p.entries.size(), 4u);
  uint32_t next = p.entries[0].offset;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PackageEntry& e = p.entries[i];
    EXPECT_EQ(e.offset, next);  // entries follow each other without gaps
    next = e.offset + e.storedSize;
    EXPECT_EQ(e.unpackedSize, r.entries[i].compress ? r.entries[i].data.size() : 0u);
    if (i == 0) {
      EXPECT_LT(e.storedSize, r.entries[i].data.size() / 4);
    }
    Bytes content;
    ASSERT_TRUE(ReadEntryContent(pkg, e, &content, &err)) << err;
    EXPECT_TRUE(content == r.entries[i].data);
  }
  EXPECT_EQ(next, pkg.size());

  // The installer's required size counts compressed entries unpacked.
  MemorySource mem = {pkg.data(), pkg.size()};
  EXPECT_EQ(RequiredSize(MakeMemorySource(&mem), p.header), 70000u + 11194u + 1u + 2048u);
}

// A compressed entry cut short by the end of the package expands to its
// full unpacked size, as the installer's copy would.
TEST(PackCompress, TruncatedCompressedEntryStillGivesTheUnpackedSize) {
  BuildRequest r;
  r.stub = fakepe::MakePe(fakepe::StubResources());
  r.saverName = "Night Sky";
  r.entries = {{Text(100), ".SCR"}, {Text(100), ".DAT"}, {Text(100), ".EXE"},
               {Text(50000), ".SWF", true}};
  Bytes pkg;
  std::string err;
  ASSERT_TRUE(BuildPackage(r, &pkg, &err)) << err;
  ParsedPackage p;
  ASSERT_TRUE(ParsePackage(pkg, &p, &err)) << err;
  pkg.resize(pkg.size() - p.entries[3].storedSize / 2);
  Bytes content;
  ASSERT_TRUE(ReadEntryContent(pkg, p.entries[3], &content, &err)) << err;
  EXPECT_EQ(content.size(), 50000u);
}

class PackCli : public TempDirTest {
 protected:
  int Pack(const std::string& args) const { return Run(std::string(MVLF_PACK_EXE) + " " + args); }
};

TEST_F(PackCli, CompressExpandAndCompressedPackages) {
  Write("in", Text(40000));
  ASSERT_EQ(Pack("compress " + Path("in") + " " + Path("in.lzh")), 0);
  EXPECT_LT(Read("in.lzh").size(), 40000u / 4);
  ASSERT_EQ(Pack("expand " + Path("in.lzh") + " " + Path("out") + " 40000"), 0);
  EXPECT_TRUE(Read("out") == Read("in"));
  // A smaller size cuts the output; an empty stream still fills the size.
  ASSERT_EQ(Pack("expand " + Path("in.lzh") + " " + Path("cut") + " 123"), 0);
  Bytes in = Read("in");
  EXPECT_TRUE(Read("cut") == Bytes(in.begin(), in.begin() + 123));
  Write("empty", Bytes());
  ASSERT_EQ(Pack("expand " + Path("empty") + " " + Path("zeros") + " 77"), 0);
  EXPECT_EQ(Read("zeros").size(), 77u);
  for (const char* bad : {"", " 12x", " 2147483648", " -1"})
    EXPECT_NE(Pack("expand " + Path("in.lzh") + " " + Path("o") + bad), 0) << bad;
  EXPECT_NE(Pack("expand " + Path("missing") + " " + Path("o") + " 5"), 0);
  EXPECT_NE(Pack("compress " + Path("in")), 0);

  // The writer checks the roles: GUI programs as the engine and the
  // uninstaller, a Flash movie header; text after the headers compresses.
  auto withHeader = [&](Bytes head, size_t textBytes) {
    head.insert(head.end(), in.begin(), in.begin() + textBytes);
    return head;
  };
  Write("eng.scr", withHeader(fixtures::GuiProgram(), 40000));
  Write("stub.exe", fakepe::MakePe(fakepe::StubResources()));
  ASSERT_EQ(Pack("datafile --out " + Path("s.dat") + " --name 'Night Sky'"), 0);
  Write("unin.exe", withHeader(fixtures::GuiProgram(), 3000));
  Write("movie.swf", withHeader(fixtures::Swf(320, 240), 5000));
  ASSERT_EQ(Pack("build --compress --stub " + Path("stub.exe") + " --name 'Night Sky' --out " +
                 Path("p.exe") + " " + Path("eng.scr") + " " + Path("s.dat") + " " + Path("unin.exe") +
                 " " + Path("movie.swf")),
            0);
  ParsedPackage p;
  std::string err;
  Bytes pkg = Read("p.exe");
  ASSERT_TRUE(ParsePackage(pkg, &p, &err)) << err;
  ASSERT_EQ(p.entries.size(), 4u);
  for (const PackageEntry& e : p.entries) EXPECT_NE(e.unpackedSize, 0u);
  ASSERT_EQ(Pack("list " + Path("p.exe")), 0);
  ASSERT_EQ(Run("mkdir " + Path("x")), 0);
  ASSERT_EQ(Pack("extract " + Path("p.exe") + " " + Path("x")), 0);
  EXPECT_TRUE(Read("x/Night Sky.scr") == Read("eng.scr"));
  EXPECT_TRUE(Read("x/Night Sky.dat") == Read("s.dat"));
  EXPECT_TRUE(Read("x/UNINSTAL.EXE") == Read("unin.exe"));
  EXPECT_TRUE(Read("x/FILE0000.SWF") == Read("movie.swf"));
}

}  // namespace
