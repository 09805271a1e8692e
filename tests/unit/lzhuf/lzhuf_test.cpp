// The decoder core against streams from the encoder (round trips over a
// varied corpus) and against streams built symbol by symbol for the edge
// cases: block writes, check points, stops, short writes and short reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lzenc.h"
#include "lzhuf.h"
#include "reference.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A stored stream in memory. `chunk` limits what one read delivers (0: no
// limit); reads from `failFrom` on deliver nothing.
struct Source {
  Bytes data;
  std::size_t pos = 0;
  std::size_t chunk = 0;
  std::size_t failFrom = SIZE_MAX;
  std::size_t delivered = 0;
  unsigned long largestAsk = 0;
  int reads = 0;

  static unsigned long Read(void* h, unsigned char* buf, unsigned long count) {
    Source& s = *static_cast<Source*>(h);
    ++s.reads;
    s.largestAsk = std::max(s.largestAsk, count);
    if (s.pos >= s.failFrom) return 0;
    std::size_t n = std::min<std::size_t>(count, s.data.size() - std::min(s.pos, s.data.size()));
    if (s.chunk) n = std::min(n, s.chunk);
    if (n) std::memcpy(buf, &s.data[s.pos], n);
    s.pos += n;
    s.delivered += n;
    return static_cast<unsigned long>(n);
  }
};

// The destination. Accepts everything until `acceptLimit` bytes in total.
struct Sink {
  Bytes data;
  std::vector<unsigned long> blocks;
  std::size_t acceptLimit = SIZE_MAX;

  static unsigned long Write(void* h, const unsigned char* buf, unsigned long count) {
    Sink& s = *static_cast<Sink*>(h);
    s.blocks.push_back(count);
    std::size_t room = s.acceptLimit - std::min(s.acceptLimit, s.data.size());
    std::size_t n = std::min<std::size_t>(count, room);
    s.data.insert(s.data.end(), buf, buf + n);
    return static_cast<unsigned long>(n);
  }
};

// Check points: counts them, records the bytes written by then, stops at
// number `stopAt` (1-based; 0: never).
struct Checks {
  int count = 0;
  int stopAt = 0;
  const Sink* sink = nullptr;
  std::vector<std::size_t> writtenAt;
};
Checks* g_checks = nullptr;
bool Check() {
  Checks& c = *g_checks;
  ++c.count;
  c.writtenAt.push_back(c.sink->data.size());
  return c.stopAt != 0 && c.count >= c.stopAt;
}

struct Result {
  Bytes out;
  unsigned long produced = 0;
  lzhuf::End end = lzhuf::kComplete;
  Checks checks;
  Sink sink;
  Source source;
};

Result Decode(const Bytes& stream, unsigned long declared, unsigned long stored,
           Source source = Source(), Sink sink = Sink(), int stopAt = 0) {
  Result res;
  res.source = source;
  res.source.data = stream;
  res.sink = sink;
  res.checks.stopAt = stopAt;
  res.checks.sink = &res.sink;
  g_checks = &res.checks;
  lzhuf::Input in = {Source::Read, &res.source};
  lzhuf::Output out = {Sink::Write, &res.sink};
  res.produced = lzhuf::Expand(in, out, declared, stored, Check, &res.end);
  g_checks = nullptr;
  res.out = res.sink.data;
  return res;
}

Result DecodeStream(const Bytes& stream, unsigned long declared) {
  return Decode(stream, declared, static_cast<unsigned long>(stream.size()));
}

// ---- corpus -----------------------------------------------------------------

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<unsigned char>(rng());
  return b;
}

Bytes Text(std::size_t n, unsigned seed) {
  static const char* kWords[] = {"the", "saver", "movie", "of", "and", "screen", "window",
                                 "installer", "a", "to", "file", "settings", "is", "Flash",
                                 "player", "with", "folder", "entry", "in", "Windows"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    s += kWords[rng() % 20];
    s += (rng() % 11 == 0) ? ".\r\n" : " ";
  }
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

// Little-endian records with counters, small values and a little noise.
Bytes BinaryTables(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b;
  for (std::uint32_t i = 0; b.size() < n; ++i) {
    std::uint32_t fields[4] = {i, i * 28 + 69632, static_cast<std::uint32_t>(rng() % 16), 0x00FF0000u};
    for (std::uint32_t f : fields)
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(f >> (8 * k)));
  }
  b.resize(n);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Case {
  const char* name;
  Bytes data;
};

std::vector<Case> Corpus() {
  return {
      {"empty", {}},
      {"one byte", {'x'}},
      {"one 0xFF", {0xFF}},
      {"random (literals)", RandomBytes(5000, 1)},
      {"long zero run", Bytes(200000, 0)},
      {"run of 0xFF", Bytes(5000, 0xFF)},
      {"text", Text(60000, 2)},
      {"binary tables", BinaryTables(70000, 3)},
      {"exactly one block", Text(16384, 4)},
      {"one block and a byte", Text(16385, 5)},
      {"three check intervals", Cat({Text(150000, 6), BinaryTables(160000, 7)})},
      {"leading spaces", Cat({Bytes(5000, ' '), Text(1000, 8)})},
      {"spaces after the start", Cat({Bytes{'a'}, Bytes(40, ' '), Text(100, 9)})},
      {"many tree rebuilds", RandomBytes(250000, 10)},
      {"mixed", Cat({RandomBytes(3000, 11), Bytes(3000, 'q'), Text(30000, 12),
                     RandomBytes(20, 13), BinaryTables(40000, 14)})},
  };
}

TEST(LzhufRoundTrip, CorpusExpandsExactlyInBlocksWithCheckPoints) {
  for (const Case& c : Corpus()) {
    SCOPED_TRACE(c.name);
    Bytes stream = lzenc::Compress(c.data.data(), c.data.size());
    Result res = DecodeStream(stream, static_cast<unsigned long>(c.data.size()));
    EXPECT_EQ(res.end, lzhuf::kComplete);
    EXPECT_EQ(res.produced, c.data.size());
    ASSERT_EQ(res.out.size(), c.data.size());
    EXPECT_TRUE(res.out == c.data);
    // Blocks of 16,384 bytes and a last, shorter one.
    std::size_t n = c.data.size();
    std::vector<unsigned long> blocks(n / 16384, 16384);
    if (n % 16384) blocks.push_back(static_cast<unsigned long>(n % 16384));
    EXPECT_EQ(res.sink.blocks, blocks);
    // One check after the first symbol, then one per further 102,400 bytes.
    EXPECT_EQ(res.checks.count, static_cast<int>((n + 102399) / 102400));
    // The input is never read past the stored size, nor in reads above 16 KB.
    EXPECT_LE(res.source.delivered, stream.size());
    EXPECT_LE(res.source.largestAsk, 16384u);
  }
}

TEST(LzhufRoundTrip, ShortReadsChangeNothing) {
  Bytes data = Cat({Text(40000, 20), BinaryTables(30000, 21)});
  Bytes stream = lzenc::Compress(data.data(), data.size());
  for (std::size_t chunk : {1, 3, 7, 4095}) {
    SCOPED_TRACE(chunk);
    Source src;
    src.chunk = chunk;
    Result res = Decode(stream, static_cast<unsigned long>(data.size()),
                     static_cast<unsigned long>(stream.size()), src);
    EXPECT_TRUE(res.out == data);
  }
}

// The encoder's streams use distances 0 to 4,095 and lengths up to 30, so
// long runs and far repeats exercise every position code length.
TEST(LzhufRoundTrip, FarRepeatsUseEveryDistanceRange) {
  Bytes block = RandomBytes(4090, 30);
  Bytes data;
  for (int i = 0; i < 3; ++i) data = Cat({data, block, Bytes(1, static_cast<unsigned char>(i))});
  for (unsigned d : {0u, 63u, 64u, 511u, 1000u, 2047u, 3071u, 4095u}) {
    Bytes piece(data.end() - 20, data.end());
    data.insert(data.end(), data.end() - d - 1, data.end() - d - 1 + 30);
    data.insert(data.end(), piece.begin(), piece.end());
  }
  Bytes stream = lzenc::Compress(data.data(), data.size());
  EXPECT_LT(stream.size(), data.size() / 2);
  EXPECT_TRUE(DecodeStream(stream, static_cast<unsigned long>(data.size())).out == data);
}

// Bytes whose bits are 1 with probability ones/8, to steer the walks to one
// side of the tree.
Bytes SkewedBits(std::size_t n, unsigned seed, unsigned ones) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b)
    for (int k = 0; k < 8; ++k) x = static_cast<unsigned char>(x << 1 | (rng() % 8 < ones));
  return b;
}

// The plain transcription of the algorithm (the benchmark's baseline).
Bytes PlainDecode(const Bytes& stream, unsigned long declared) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  if (!in || !out) ADD_FAILURE() << "no temporary file";
  Bytes result;
  if (in && out) {
    std::fwrite(stream.data(), 1, stream.size(), in);
    std::rewind(in);
    ReferenceDecode(in, out, declared, static_cast<unsigned long>(stream.size()));
    std::rewind(out);
    int c;
    while ((c = std::getc(out)) != EOF) result.push_back(static_cast<unsigned char>(c));
  }
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  return result;
}

// Arbitrary streams drive the adaptive tree through any sequence of symbols
// (rebuilds included, and subtrees moving near the root); the core must
// expand them exactly as the plain decoder does. Both first expand the same
// stream of over 4,096 bytes, so that their rings hold the same bytes.
TEST(LzhufRoundTrip, ArbitraryStreamsExpandAsThePlainDecoder) {
  struct {
    const char* name;
    Bytes stream;
    unsigned long declared;
  } cases[] = {
      {"random bits", RandomBytes(300000, 40), 2500000},
      {"mostly 0 bits", SkewedBits(200000, 41, 1), 2000000},
      {"mostly 1 bits", SkewedBits(200000, 42, 7), 2000000},
      {"balanced but lumpy", Cat({SkewedBits(50000, 43, 2), RandomBytes(50000, 44), SkewedBits(50000, 45, 6)}),
       1500000},
      {"short, then zero bits", RandomBytes(300, 46), 300000},
  };
  const Bytes prime = RandomBytes(2000, 47);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(DecodeStream(prime, 20000).out, PlainDecode(prime, 20000));
    Bytes plain = PlainDecode(c.stream, c.declared);
    ASSERT_EQ(plain.size(), c.declared);
    Result core = DecodeStream(c.stream, c.declared);
    EXPECT_EQ(core.end, lzhuf::kComplete);
    EXPECT_TRUE(core.out == plain) << "the outputs differ";
  }
}

// ---- streams built symbol by symbol ----------------------------------------

Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }

TEST(LzhufSymbols, LiteralsAndMatchesExpandAsWritten) {
  struct Sym {
    unsigned len;  // 0: literal
    unsigned value;  // the byte, or the distance
  };
  struct Row {
    const char* name;
    std::vector<Sym> syms;
    Bytes expect;
  };
  const Bytes spaces5(5, ' ');
  std::vector<Row> rows = {
      {"254 and 255 are literals, 256 and 283 the shortest and longest match",
       {{0, 254}, {0, 255}, {3, 1}, {30, 0}},
       Cat({Bytes{254, 255, 254, 255, 254}, Bytes(30, 254)})},
      {"distance 0 repeats the last byte", {{0, 'x'}, {30, 0}, {30, 0}}, Bytes(61, 'x')},
      {"a first match reads the preset spaces", {{5, 0}, {0, 'z'}},
       Cat({spaces5, Bytes{'z'}})},
      {"a far match reaches the start of the preset", {{0, 'a'}, {4, 4066}, {3, 0}},
       Str("a       ")},
      {"overlapping copy of a pattern", {{0, 'a'}, {0, 'b'}, {0, 'c'}, {12, 2}},
       Str("abcabcabcabcabc")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    lzenc::SymbolWriter w;
    for (const Sym& s : row.syms) {
      if (s.len)
        w.Match(s.len, s.value);
      else
        w.Literal(static_cast<unsigned char>(s.value));
    }
    Result res = DecodeStream(w.Finish(), static_cast<unsigned long>(row.expect.size()));
    EXPECT_TRUE(res.out == row.expect) << std::string(res.out.begin(), res.out.end());
  }
}

// Fixed by the initial tree alone: eight 0 bits reach symbol 56 ('8'), nine
// 1 bits symbol 55 ('7').
TEST(LzhufSymbols, InitialTreeCodes) {
  EXPECT_TRUE(Decode(Bytes(), 1, 0).out == Str("8"));
  EXPECT_TRUE(DecodeStream(Bytes(4, 0xFF), 1).out == Str("7"));
}

TEST(LzhufSymbols, StoredSizeZeroReadsZeroBitsToTheDeclaredSize) {
  Result none = Decode(Bytes(64, 0xAA), 70000, 0);
  EXPECT_EQ(none.source.reads, 0);
  ASSERT_EQ(none.out.size(), 70000u);
  EXPECT_EQ(none.out[0], '8');
  // The same as a stream of zero bytes long enough to cover it.
  EXPECT_TRUE(DecodeStream(Bytes(70000 * 3, 0), 70000).out == none.out);
  // And the same as a stream whose reads all fail: the cleared buffer's
  // first byte is handed out.
  Source failing;
  failing.failFrom = 0;
  EXPECT_TRUE(Decode(Bytes(100, 0xAA), 70000, 100, failing).out == none.out);
}

TEST(LzhufSymbols, DeclaredSizeZeroOrNegativeReadsAndWritesNothing) {
  for (unsigned long declared : {0ul, 0x80000000ul, 0xFFFFFFFFul}) {
    SCOPED_TRACE(declared);
    Result res = DecodeStream(Bytes(100, 0x12), declared);
    EXPECT_EQ(res.produced, 0u);
    EXPECT_EQ(res.end, lzhuf::kComplete);
    EXPECT_EQ(res.source.reads, 0);
    EXPECT_TRUE(res.sink.blocks.empty());
    EXPECT_EQ(res.checks.count, 0);
  }
}

TEST(LzhufSymbols, LastMatchPastTheDeclaredSizeIsCut) {
  lzenc::SymbolWriter w;
  w.Literal('a');
  w.Match(30, 0);
  w.Match(30, 0);
  for (unsigned long declared : {10ul, 31ul, 32ul}) {
    Result res = DecodeStream(w.Finish(), declared);
    w = lzenc::SymbolWriter();
    w.Literal('a');
    w.Match(30, 0);
    w.Match(30, 0);
    EXPECT_EQ(res.produced, declared);
    EXPECT_TRUE(res.out == Bytes(declared, 'a'));
    EXPECT_EQ(res.sink.blocks, std::vector<unsigned long>{declared});
  }
}

// A block cut short by the declared size in the middle of a match that also
// ends a full block: 16,384 + 5 bytes with the last match running over.
TEST(LzhufSymbols, MatchAcrossBlockEndAndDeclaredEnd) {
  lzenc::SymbolWriter w;
  w.Literal('m');
  for (int i = 0; i < 547; ++i) w.Match(30, 0);  // 16,411 bytes
  Result res = DecodeStream(w.Finish(), 16389);
  EXPECT_TRUE(res.out == Bytes(16389, 'm'));
  EXPECT_EQ(res.sink.blocks, (std::vector<unsigned long>{16384, 5}));
}

// The ring positions past the preset keep the previous stream's last bytes;
// a first match reaching them copies those bytes.
TEST(LzhufSymbols, RingTailCarriesOverBetweenStreams) {
  Bytes first = Text(30, 40);  // fills ring positions 4066..4095
  DecodeStream(lzenc::Compress(first.data(), first.size()), 30);
  lzenc::SymbolWriter w;
  w.Match(30, 4095);
  EXPECT_TRUE(DecodeStream(w.Finish(), 30).out == first);
}

TEST(LzhufSymbols, CodesLongerThanSixteenBits) {
  // Leaf counts 1, 1, 2, 3, 5, ... 34 for symbols 0 to 8 and 89 for every
  // other symbol (each starts at 1) make a tree whose two unused leaves sit
  // 17 levels deep.
  const unsigned kFibUses[9] = {0, 0, 1, 2, 4, 7, 12, 20, 33};
  std::vector<unsigned> syms;
  for (unsigned s = 0; s < 284; ++s) syms.insert(syms.end(), s < 9 ? kFibUses[s] : 88, s);
  std::mt19937 rng(50);
  std::shuffle(syms.begin(), syms.end(), rng);
  syms.push_back(0);
  syms.push_back(1);

  lzenc::SymbolWriter w;
  Bytes text(4066, ' ');  // what the ring sees: the preset, then the output
  std::size_t lastCode = 0;
  for (unsigned s : syms) {
    std::size_t before = w.bits();
    if (s < 256) {
      w.Literal(static_cast<unsigned char>(s));
      text.push_back(static_cast<unsigned char>(s));
    } else {
      w.Match(s - 253, 5);
      for (unsigned k = 0; k < s - 253; ++k) text.push_back(text[text.size() - 6]);
    }
    lastCode = w.bits() - before;
  }
  EXPECT_EQ(lastCode, 17u);
  Bytes expect(text.begin() + 4066, text.end());
  EXPECT_TRUE(DecodeStream(w.Finish(), static_cast<unsigned long>(expect.size())).out == expect);
}

// ---- stops and short writes -------------------------------------------------

TEST(LzhufStop, StopLeavesOnlyTheWholeBlocksWrittenBefore) {
  Bytes data = Cat({Text(200000, 60), BinaryTables(150000, 61)});
  Bytes stream = lzenc::Compress(data.data(), data.size());
  unsigned long n = static_cast<unsigned long>(data.size());
  unsigned long stored = static_cast<unsigned long>(stream.size());

  // At the first check point, right after the first symbol: nothing written.
  Result first = Decode(stream, n, stored, Source(), Sink(), 1);
  EXPECT_EQ(first.end, lzhuf::kStopped);
  EXPECT_TRUE(first.out.empty());
  EXPECT_EQ(first.checks.count, 1);

  // At the second, just past 102,400 bytes: six whole blocks.
  Result second = Decode(stream, n, stored, Source(), Sink(), 2);
  EXPECT_EQ(second.end, lzhuf::kStopped);
  EXPECT_GT(second.produced, 102400u);
  EXPECT_LE(second.produced, 102400u + 30);
  ASSERT_EQ(second.out.size(), 6u * 16384);
  EXPECT_TRUE(std::equal(second.out.begin(), second.out.end(), data.begin()));
  EXPECT_EQ(second.checks.writtenAt, (std::vector<std::size_t>{0, 6 * 16384}));

  // Check points that do not stop change nothing.
  Result all = DecodeStream(stream, n);
  EXPECT_EQ(all.checks.count, 4);
  EXPECT_TRUE(all.out == data);
}

TEST(LzhufStop, StopAfterAFirstSymbolThatCompletesTheFile) {
  lzenc::SymbolWriter w;
  w.Literal('k');
  Result res = Decode(w.Finish(), 1, 1, Source(), Sink(), 1);
  EXPECT_EQ(res.end, lzhuf::kStopped);
  EXPECT_TRUE(res.out == Str("k"));
}

TEST(LzhufStop, ShortWriteEndsDecodingAtOnce) {
  Bytes data = Text(100000, 70);
  Bytes stream = lzenc::Compress(data.data(), data.size());
  Sink sink;
  sink.acceptLimit = 16384 + 100;  // the second block goes in short
  Result res = Decode(stream, static_cast<unsigned long>(data.size()),
                   static_cast<unsigned long>(stream.size()), Source(), sink);
  EXPECT_EQ(res.end, lzhuf::kShortWrite);
  EXPECT_EQ(res.sink.blocks, (std::vector<unsigned long>{16384, 16384}));
  EXPECT_LT(res.produced, 2u * 16384 + 30);
  EXPECT_EQ(res.checks.count, 1);
}

// Bytes cut off past the declared size are not output, so they count towards
// no check point: a file of exactly one interval whose last match runs over
// has one check, and a stop asked for at a second one never comes.
TEST(LzhufStop, BytesPastTheDeclaredSizeRunNoCheck) {
  lzenc::SymbolWriter w;
  w.Literal('z');
  for (int i = 0; i < 3414; ++i) w.Match(30, 0);  // 102,421 bytes
  Bytes stream = w.Finish();
  Result res = Decode(stream, lzhuf::kCheckInterval, static_cast<unsigned long>(stream.size()), Source(),
                      Sink(), 2);
  EXPECT_EQ(res.end, lzhuf::kComplete);
  EXPECT_EQ(res.checks.count, 1);
  EXPECT_EQ(res.produced, lzhuf::kCheckInterval);
  EXPECT_TRUE(res.out == Bytes(lzhuf::kCheckInterval, 'z'));
}

// A stored size shorter than the stream: zero bits stand in for the rest and
// the declared size is still produced.
TEST(LzhufStop, TruncatedStreamStillFillsTheDeclaredSize) {
  Bytes data = Text(50000, 80);
  Bytes stream = lzenc::Compress(data.data(), data.size());
  unsigned long half = static_cast<unsigned long>(stream.size() / 2);
  Result res = Decode(stream, static_cast<unsigned long>(data.size()), half);
  EXPECT_EQ(res.end, lzhuf::kComplete);
  EXPECT_EQ(res.out.size(), data.size());
  EXPECT_LE(res.source.delivered, half);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1000, res.out.begin()));
}

}  // namespace
