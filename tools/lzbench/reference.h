// A plain transcription of the published LZHUF decoding loop with this
// format's parameters, kept only as the benchmark's baseline: one function
// call per bit, one getc per input byte, one putc per output byte.
#pragma once
#include <cstdio>

// Decodes `storedSize` bytes of `in` into `declaredSize` bytes of `out`.
// Returns the number of bytes written.
unsigned long ReferenceDecode(std::FILE* in, std::FILE* out, unsigned long declaredSize,
                              unsigned long storedSize);
