// LZHUF decoder core. The bit reader keeps a 32-bit buffer refilled with
// whole bytes from one 32-bit load and is inlined into the tree walk; output goes into one linear
// window (history, then the open block), so matches copy without wrapping
// and every byte is stored once. The top levels of the tree are mirrored in
// a lookup table for the walk and in ancestor chains for the update's
// climb, both kept current as subtrees move. The update moves the leaf
// without a branch (it moves about as often as not), takes a short path
// when an increment keeps the frequencies in order, and finds the end of a
// run of equal counts eight at a time where SSE2 is available.
#include "lzhuf.h"

#include <stdint.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lzhuf {
namespace {

const unsigned N = 4096;                        // ring size
const unsigned F = 30;                          // longest match
const unsigned THRESHOLD = 2;                   // matches are longer than this
const unsigned N_CHAR = 256 - THRESHOLD + F;    // 284 symbols
const unsigned T = N_CHAR * 2 - 1;              // 567 tree nodes
const unsigned R = T - 1;                       // root
const unsigned MAX_FREQ = 0x8000;               // root frequency that rebuilds the tree

// The ring: the last bytes produced. Positions N - F to N - 1 are not preset
// by a stream; they keep what the previous stream left there.
unsigned char ring[N];
unsigned r;

// Adaptive Huffman tree: freq in non-decreasing order (freq[T] is a
// sentinel, and the entries after it let a 16-byte load start at it); son =
// first child of an internal node, symbol + T for a leaf; prnt = parent of a
// node, and prnt[symbol + T] = the leaf of a symbol.
uint16_t freq[T + 8];
uint16_t son[T];
uint16_t prnt[T + N_CHAR + 1];  // the extra entry takes the writes for no node
const unsigned kNoNode = T + N_CHAR;

// The top of the tree, the internal nodes less than kTopBits levels below
// the root, is kept in two shortcuts:
// - topTable, indexed by the next kTopBits bits: the position the walk
//   reaches after them, or the leaf it reaches first, with the bits it took
//   (position | bits << 12);
// - for each such node, marked in topMark, its depth and bit prefix and its
//   chain: the node and its ancestors up to the root, then kSpareNode, so
//   that the climb counts the top without loading parents one after the
//   other. They are kept by position, so that the climb finds a chain from
//   the node alone.
// An exchange that moves the subtree of a marked node refreshes the part of
// the shortcuts below it. A rebuilt tree switches `marks` to noMarks (no
// shortcuts) until they are built again before the next walk.
const unsigned kTopBits = 7;
const unsigned kSpareNode = T + 1;  // counts padding; freq[T + 2] stays above it
const uint8_t kPastRoot = 0xFF;     // noMarks[0]: the climb went past the root
uint16_t topTable[1u << kTopBits];
uint16_t topChain[T][kTopBits];
uint8_t topDepth[T];
uint8_t topPrefix[T];
uint8_t topMark[T];
uint8_t noMarks[T];
const uint8_t* marks = noMarks;

// Position code for the upper six bits of a distance, indexed by the next
// eight bits of the stream.
uint8_t d_code[256];
uint8_t d_len[256];

// Bit input: the next bit is the top bit of getbuf; getlen bits are valid
// (the bits below them may already hold the start of the next byte).
uint32_t getbuf;
unsigned getlen;
uint32_t remaining;  // stored bytes not yet taken

// ReadPtr's buffer.
const Input* input;
unsigned char inbuf[kBlockSize];
unsigned inFill;
unsigned inPos;

// WritePtr's output stream and the count of bytes written in whole blocks.
const Output* output;
uint32_t written;
bool writeFailed;

uint32_t declared;  // 1 to 0x7FFFFFFF while decoding

void ResetPtrs() {
  memset(inbuf, 0, sizeof inbuf);
  inFill = inPos = 0;
  written = 0;
  writeFailed = false;
  declared = 0;
}

// Refills the input buffer when it is used up and hands out the next byte.
// A read that delivers nothing hands out the buffer's first byte and leaves
// the buffer empty, so the next call reads again.
unsigned ReadPtr() {
  if (inPos >= inFill) {
    unsigned long want = remaining < kBlockSize ? remaining : kBlockSize;
    unsigned long got = input->read(input->handle, inbuf, want);
    inFill = got < want ? static_cast<unsigned>(got) : static_cast<unsigned>(want);
    inPos = 0;
    if (inFill == 0) return inbuf[0];
  }
  return inbuf[inPos++];
}

// The next stored byte, or 0 once the stored size is used up.
inline unsigned NextByte() {
  if (remaining == 0) return 0;
  unsigned b = inPos < inFill ? inbuf[inPos++] : ReadPtr();
  --remaining;
  return b;
}

// Tops the bit buffer up to at least 25 valid bits. With four stored bytes
// at hand it takes the whole bytes that fit from one 32-bit load, without a
// loop; the bits of a byte only partly taken are ORed in again, unchanged,
// by the next load.
inline void Fill() {
  if (getlen > 24) return;
  if (__builtin_expect(inFill - inPos >= 4 && remaining >= 4, 1)) {
    uint32_t w;
    memcpy(&w, inbuf + inPos, 4);
    w = __builtin_bswap32(w);
    getbuf |= w >> getlen;
    unsigned n = (32 - getlen) >> 3;
    inPos += n;
    remaining -= n;
    getlen += n * 8;
    return;
  }
  while (getlen <= 24) {
    getbuf |= static_cast<uint32_t>(NextByte()) << (24 - getlen);
    getlen += 8;
  }
}

// A working copy of the bit buffer, kept in registers through a tree walk.
struct Bits {
  uint32_t buf;
  unsigned len;
};

// One bit; refills when the copy has run dry (a code deeper than the bits
// held after the last refill).
inline unsigned GetBit(Bits& b) {
  if (b.len == 0) {
    getbuf = 0;
    getlen = 0;
    Fill();
    b.buf = getbuf;
    b.len = getlen;
  }
  unsigned bit = b.buf >> 31;
  b.buf <<= 1;
  --b.len;
  return bit;
}

inline unsigned GetByte() {
  Fill();
  unsigned byte = getbuf >> 24;
  getbuf <<= 8;
  getlen -= 8;
  return byte;
}

void BuildPositionCode() {
  // Values 0..63 by code length 3..8; each takes 2^(8 - length) indexes.
  static const uint8_t kValuesPerLength[6] = {1, 3, 8, 12, 24, 16};
  unsigned index = 0, value = 0;
  for (unsigned len = 3; len <= 8; ++len)
    for (unsigned k = 0; k < kValuesPerLength[len - 3]; ++k, ++value)
      for (unsigned j = 0; j < (1u << (8 - len)); ++j, ++index) {
        d_code[index] = static_cast<uint8_t>(value);
        d_len[index] = static_cast<uint8_t>(len);
      }
}

void StartHuff() {
  for (unsigned i = 0; i < N_CHAR; ++i) {
    freq[i] = 1;
    son[i] = static_cast<uint16_t>(i + T);
    prnt[i + T] = static_cast<uint16_t>(i);
  }
  for (unsigned i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
    freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
    son[j] = static_cast<uint16_t>(i);
    prnt[i] = prnt[i + 1] = static_cast<uint16_t>(j);
  }
  freq[T] = 0xFFFF;
  freq[kSpareNode + 1] = 0xFFFF;
  prnt[R] = 0;
  noMarks[0] = kPastRoot;
  marks = noMarks;
}

// Fills the table entries under `prefix` (of `depth` bits) from position
// `pos` down, marking the internal nodes; `above` is the chain of pos's
// parent.
void FillTop(unsigned pos, unsigned depth, unsigned prefix, const uint16_t* above) {
  if (depth == kTopBits || son[pos] >= T) {
    unsigned span = 1u << (kTopBits - depth);
    uint16_t e = static_cast<uint16_t>(pos | depth << 12);
    for (unsigned i = 0; i < span; ++i) topTable[(prefix << (kTopBits - depth)) + i] = e;
    return;
  }
  uint16_t* chain = topChain[pos];
  chain[0] = static_cast<uint16_t>(pos);
  for (unsigned i = 1; i < kTopBits; ++i) chain[i] = above[i - 1];
  topDepth[pos] = static_cast<uint8_t>(depth);
  topPrefix[pos] = static_cast<uint8_t>(prefix);
  topMark[pos] = 1;
  FillTop(son[pos], depth + 1, prefix << 1, chain);
  FillTop(son[pos] + 1u, depth + 1, (prefix << 1) | 1u, chain);
}

// Unmarks the marked nodes below position pos.
void UnmarkBelow(unsigned pos) {
  unsigned first = son[pos];
  if (first >= T) return;
  for (unsigned child = first; child <= first + 1; ++child) {
    if (topMark[child]) {
      topMark[child] = 0;
      UnmarkBelow(child);
    }
  }
}

void BuildTop() {
  static uint16_t none[kTopBits];
  for (unsigned i = 0; i < kTopBits; ++i) none[i] = kSpareNode;
  memset(topMark, 0, sizeof topMark);
  FillTop(R, 0, 0, none);
  marks = topMark;
}

// Positions x and l have just exchanged their subtrees: the marks below
// both are cleared and the shortcuts below a marked one filled again.
// Their own places in the tree do not change.
__attribute__((noinline)) void RefreshTop(unsigned x, unsigned l) {
  if (marks == noMarks) return;
  UnmarkBelow(x);
  UnmarkBelow(l);
  for (unsigned pos = x;; pos = l) {
    if (topMark[pos]) {
      unsigned depth = topDepth[pos], prefix = topPrefix[pos];
      if (son[pos] >= T) {
        // Now a leaf: its entries end here.
        topMark[pos] = 0;
        FillTop(pos, depth, prefix, 0);
      } else {
        FillTop(son[pos], depth + 1, prefix << 1, topChain[pos]);
        FillTop(son[pos] + 1u, depth + 1, (prefix << 1) | 1u, topChain[pos]);
      }
    } else if (son[pos] < T) {
      // Now internal under a marked parent above the depth: mark it too.
      unsigned p = prnt[pos];
      if (topMark[p] && topDepth[p] + 1u < kTopBits)
        FillTop(pos, topDepth[p] + 1u, (topPrefix[p] << 1) | (pos - son[p]), topChain[p]);
    }
    if (pos == l) break;
  }
}

// Rebuilds the tree with every leaf frequency halved (rounded up).
void reconst() {
  unsigned w = 0;
  for (unsigned i = 0; i < T; ++i)
    if (son[i] >= T) {
      freq[w] = static_cast<uint16_t>((freq[i] + 1) / 2);
      son[w] = son[i];
      ++w;
    }
  for (unsigned i = 0, j = N_CHAR; j < T; i += 2, ++j) {
    unsigned f = freq[i] + freq[i + 1];
    freq[j] = static_cast<uint16_t>(f);
    unsigned k = j - 1;
    while (f < freq[k]) --k;
    ++k;
    memmove(&freq[k + 1], &freq[k], (j - k) * sizeof freq[0]);
    memmove(&son[k + 1], &son[k], (j - k) * sizeof son[0]);
    freq[k] = static_cast<uint16_t>(f);
    son[k] = static_cast<uint16_t>(i);
  }
  for (unsigned i = 0; i < T; ++i) {
    unsigned k = son[i];
    prnt[k] = static_cast<uint16_t>(i);
    if (k < T) prnt[k + 1] = static_cast<uint16_t>(i);
  }
  marks = noMarks;
}

// The last node of the run after c of nodes counting less than k, or c
// itself when freq[c + 1] >= k. freq[c] was k - 1 and the counts after it
// are no smaller, so the run is the nodes counting exactly k - 1; the
// sentinel ends it.
inline unsigned RunEnd(unsigned c, unsigned k) {
#ifdef __SSE2__
  __m128i old = _mm_set1_epi16(static_cast<short>(k - 1));
  for (unsigned l = c;; l += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&freq[l + 1]));
    unsigned other = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, old))) ^ 0xFFFFu;
    if (other) return l + (__builtin_ctz(other) >> 1);
  }
#else
  unsigned l = c;
  while (k > freq[l + 1]) ++l;
  return l;
#endif
}

// Moves node c, whose count k now exceeds its right neighbour's, to the end
// l of the run of nodes that share its old count, exchanging the subtrees
// of c and l. Returns l. Kept out of the climb's loop: above the leaf, most
// increments need no move.
__attribute__((noinline)) unsigned Exchange(unsigned c, unsigned k) {
  unsigned l = RunEnd(c, k);
  freq[c] = freq[l];
  freq[l] = static_cast<uint16_t>(k);

  // A leaf's entry has no second child; its write goes to the spare entry.
  unsigned i = son[c];
  prnt[i] = static_cast<uint16_t>(l);
  prnt[i < T ? i + 1 : kNoNode] = static_cast<uint16_t>(l);
  unsigned j = son[l];
  son[l] = static_cast<uint16_t>(i);
  prnt[j] = static_cast<uint16_t>(c);
  prnt[j < T ? j + 1 : kNoNode] = static_cast<uint16_t>(c);
  son[c] = static_cast<uint16_t>(j);
  if (topMark[c] | topMark[l]) RefreshTop(c, l);
  return l;
}

// Counts one occurrence of `symbol` on its path to the root, keeping the
// counts in order. `leaf` is the symbol's position, where the walk ended
// (so the climb need not wait for it to be loaded).
void update(unsigned symbol, unsigned leaf) {
  unsigned c = leaf;
  if (freq[R] == MAX_FREQ) {
    reconst();
    c = prnt[symbol + T];
  }
  // The leaf's step, without a branch on whether it moves: an exchange of a
  // node with itself changes nothing.
  unsigned k = ++freq[c];
  unsigned l = RunEnd(c, k);
  freq[c] = freq[l];
  freq[l] = static_cast<uint16_t>(k);
  unsigned i = son[c];  // a leaf, so no second child
  unsigned j = son[l];
  prnt[i] = static_cast<uint16_t>(l);
  son[l] = static_cast<uint16_t>(i);
  prnt[j] = static_cast<uint16_t>(c);
  prnt[j < T ? j + 1 : kNoNode] = static_cast<uint16_t>(c);
  son[c] = static_cast<uint16_t>(j);
  // The shortcuts change when a marked node moves, or when c, under a marked
  // parent, now holds an internal node (c itself was a leaf, never marked).
  if (__builtin_expect(topMark[l] | (j < T && topMark[prnt[c]]), 0)) RefreshTop(c, l);
  c = prnt[l];  // never 0: the root counts more than any leaf
  for (;;) {
    // Below the top, parent by parent.
    unsigned m;
    while ((m = marks[c]) == 0) {
      k = ++freq[c];
      if (__builtin_expect(k > freq[c + 1], 0)) c = Exchange(c, k);
      c = prnt[c];
    }
    if (m == kPastRoot) return;
    // The top along its chain; after an exchange there the climb goes on
    // from the moved node's parent.
    const uint16_t* chain = topChain[c];
    freq[kSpareNode] = 0;
    unsigned t = 0;
    do {
      c = chain[t];
      k = ++freq[c];
      if (__builtin_expect(k > freq[c + 1], 0)) break;
    } while (++t < kTopBits);
    if (t == kTopBits) return;
    c = prnt[Exchange(c, k)];
  }
}

// Takes the top of the tree from the table, then walks one bit per level.
unsigned DecodeChar() {
  if (marks == noMarks) BuildTop();
  Fill();
  unsigned e = topTable[getbuf >> (32 - kTopBits)];
  unsigned taken = e >> 12;
  Bits bits = {getbuf << taken, getlen - taken};
  unsigned pos = e & 0xFFF;
  unsigned c = son[pos];
  while (c < T) {
    pos = c + GetBit(bits);
    c = son[pos];
  }
  getbuf = bits.buf;
  getlen = bits.len;
  c -= T;
  update(c, pos);
  return c;
}

// The distance back from the byte before the current ring position: the
// upper six bits from the prefix code, then six plain bits.
unsigned DecodePosition() {
  unsigned i = GetByte();
  unsigned high = d_code[i];
  unsigned extra = d_len[i] - 2u;  // the rest of the code and the six low bits
  Fill();
  i = (i << extra) | (getbuf >> (32 - extra));
  getbuf <<= extra;
  getlen -= extra;
  return (high << 6) | (i & 0x3F);
}

// Output window: the last N bytes produced, then the open block. Matches
// copy within it without wrapping; when the block is full it is written and
// the N bytes before its end move to the front. The slack after a block
// takes a match running past its end (those bytes start the next block) and
// the over-copy of the eight-byte match loop.
const unsigned kSlack = 64;
unsigned char window[N + kBlockSize + kSlack];
unsigned char* const kBlockStart = window + N;

// Ring position of window[0]; a window index q holds ring position
// (windowBase + q) mod N.
unsigned windowBase;

// Fills the window's history from the ring: window[N] is the next position
// to write (r), window[N - 1 - d] the byte at distance d.
void LoadWindow() {
  for (unsigned i = 0; i < N; ++i) window[i] = ring[(r + i) & (N - 1)];
  windowBase = r;  // (r - N) mod N
}

// Puts the last N bytes before `p` back into the ring and sets r after them.
void StoreWindow(const unsigned char* p) {
  unsigned end = static_cast<unsigned>(p - window);
  for (unsigned q = end - N; q < end; ++q) ring[(windowBase + q) & (N - 1)] = window[q];
  r = (windowBase + end) & (N - 1);
}

// Copies a match of `length` bytes from `src` to `dst` (src < dst). Apart
// eight or more, it goes eight bytes at a time and may write up to seven
// bytes past the match, into bytes not produced yet.
inline void CopyMatch(unsigned char* dst, const unsigned char* src, unsigned length) {
  if (dst - src >= 8) {
    unsigned char* stop = dst + length;
    do {
      uint64_t v;
      memcpy(&v, src, 8);
      memcpy(dst, &v, 8);
      src += 8;
      dst += 8;
    } while (dst < stop);
  } else {
    for (unsigned k = 0; k < length; ++k) dst[k] = src[k];
  }
}

// Writes the full block that ends at `blockEnd`, `p` being at or past it.
// The N bytes before the block's end stay as history; bytes past it open
// the next block (or, past the declared size, are dropped). Returns the new
// output position.
unsigned char* WritePtr(unsigned char* p, unsigned char* blockEnd) {
  unsigned block = static_cast<unsigned>(blockEnd - kBlockStart);
  if (output->write(output->handle, kBlockStart, block) < block) writeFailed = true;
  written += block;
  unsigned keep = static_cast<unsigned>(p - blockEnd) + N;
  memmove(window, blockEnd - N, keep);
  windowBase = (windowBase + block) & (N - 1);
  return window + keep;
}

unsigned long Decode(unsigned long declaredSize, unsigned long storedSize, CheckFn check,
                     End* end) {
  *end = kComplete;
  getlen = 0;
  getbuf = 0;
  remaining = static_cast<uint32_t>(storedSize);
  if (declaredSize == 0 || declaredSize > 0x7FFFFFFFul) return 0;
  declared = static_cast<uint32_t>(declaredSize);
  uint32_t count = 0;
  uint32_t nextCheck = 0;

  if (d_len[0] == 0) BuildPositionCode();
  StartHuff();
  memset(ring, ' ', N - F);
  r = N - F;
  LoadWindow();

  // The open block is kBlockStart up to blockEnd: at most the bytes still
  // to come up to the declared size.
  unsigned char* p = kBlockStart;
  unsigned long left = declared;
  unsigned char* blockEnd = kBlockStart + (left < kBlockSize ? left : kBlockSize);
  do {
    unsigned s = DecodeChar();
    if (s < 256) {
      *p++ = static_cast<unsigned char>(s);
      ++count;
    } else {
      unsigned distance = DecodePosition();
      unsigned length = s - (255 - THRESHOLD);
      CopyMatch(p, p - distance - 1, length);
      p += length;
      // Bytes past the declared size are dropped, and so do not count
      // towards a check point.
      count += length;
      if (count > declared) count = declared;
    }
    if (p >= blockEnd) {
      // A match past a block's end may also complete the short last block.
      do {
        p = WritePtr(p, blockEnd);
        left = declared - written;
        blockEnd = kBlockStart + (left < kBlockSize ? left : kBlockSize);
      } while (p >= blockEnd && left != 0 && !writeFailed);
      if (writeFailed) {
        StoreWindow(p);
        *end = kShortWrite;
        return count;
      }
    }
    if (count > nextCheck) {
      if (check && check()) {
        StoreWindow(p);
        *end = kStopped;
        return count;
      }
      nextCheck += kCheckInterval;
    }
  } while (count < declared);
  StoreWindow(p);
  return count;
}

}  // namespace

unsigned long Expand(const Input& in, const Output& out, unsigned long declaredSize,
                     unsigned long storedSize, CheckFn check, End* end) {
  End ignored;
  ResetPtrs();
  input = &in;
  output = &out;
  unsigned long produced = Decode(declaredSize, storedSize, check, end ? end : &ignored);
  input = 0;
  output = 0;
  return produced < declaredSize ? produced : declaredSize;
}

}  // namespace lzhuf
