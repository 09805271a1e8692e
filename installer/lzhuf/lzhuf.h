// LZHUF stream decoder: LZSS over a 4,096-byte ring (matches of 3 to 30
// bytes) with an adaptive Huffman code for literals and match lengths and a
// fixed prefix code for the upper six bits of each match distance.
//
// Portable core shared by the installer (through ExpandEntry) and the host
// tools. The stream has no header: it is the entry's stored bytes, read most
// significant bit first, with zero bits past the stored size; it decodes to
// the declared (unpacked) size. Input and output pass through 16,384-byte
// buffers; the output is written in blocks of 16,384 bytes and a final
// shorter block.
//
// All decoder state is process-wide and the decoder is not re-entrant.
#pragma once

namespace lzhuf {

// Reads up to `count` bytes into `data`; returns how many it delivered.
typedef unsigned long (*ReadFn)(void* handle, unsigned char* data, unsigned long count);
// Writes `count` bytes; returns how many the stream accepted.
typedef unsigned long (*WriteFn)(void* handle, const unsigned char* data, unsigned long count);
// Serves the caller between symbols; true asks the decoder to stop.
typedef bool (*CheckFn)();

struct Input {
  ReadFn read;
  void* handle;
};

struct Output {
  WriteFn write;
  void* handle;
};

enum End {
  kComplete,    // the declared size was produced (or there was nothing to do)
  kStopped,     // the check asked to stop; the open output block was dropped
  kShortWrite,  // the output accepted less than a whole block; decoding ended there
};

// Bytes of output between two runs of the check (the first runs after the
// first symbol).
const unsigned long kCheckInterval = 102400;
// Size of the input and output buffers and of a full output block.
const unsigned long kBlockSize = 16384;

// Resets the buffered input and output, then decodes one stream of
// `storedSize` bytes from `in` into `out`. A declared size of 0, or one
// above 0x7FFFFFFF, decodes nothing and reads nothing. The output never
// exceeds the declared size: a last match running past it is cut there.
// `check` (may be null) runs after the first symbol and then each time the
// output has passed a further kCheckInterval bytes. Returns the number of
// bytes decoded, at most the declared size (after a stop or a short write
// this counts the bytes of the block left unwritten too); `*end` (may be
// null) tells how decoding ended.
unsigned long Expand(const Input& in, const Output& out, unsigned long declaredSize,
                     unsigned long storedSize, CheckFn check, End* end);

}  // namespace lzhuf
