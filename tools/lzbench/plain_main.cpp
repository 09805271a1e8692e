// lzhuf-plain IN OUT SIZE: the benchmark's plain decoder as a program, the
// baseline for `mvlf-pack expand` run the same way.
#include <stdio.h>
#include <stdlib.h>

#include "reference.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: lzhuf-plain IN OUT SIZE\n", stderr);
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  FILE* out = fopen(argv[2], "wb");
  if (!in || !out) {
    fputs("lzhuf-plain: cannot open the files\n", stderr);
    return 1;
  }
  fseek(in, 0, SEEK_END);
  long stored = ftell(in);
  fseek(in, 0, SEEK_SET);
  ReferenceDecode(in, out, strtoul(argv[3], nullptr, 10), static_cast<unsigned long>(stored));
  fclose(in);
  return fclose(out) == 0 ? 0 : 1;
}
