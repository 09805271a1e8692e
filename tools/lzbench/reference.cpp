// Baseline decoder for the benchmark (see reference.h).
#include "reference.h"

namespace {

const int N = 4096;
const int F = 30;
const int THRESHOLD = 2;
const int N_CHAR = 256 - THRESHOLD + F;
const int T = N_CHAR * 2 - 1;
const int R = T - 1;
const unsigned MAX_FREQ = 0x8000;

unsigned char text_buf[N];
unsigned short freq[T + 1];
short prnt[T + N_CHAR];
short son[T];
unsigned short getbuf;
unsigned char getlen;
unsigned long remaining;
std::FILE* infile;

int NextByte() {
  if (remaining == 0) return 0;
  --remaining;
  int c = std::getc(infile);
  return c < 0 ? 0 : c;
}

// Kept out of line on purpose: the baseline pays a call per bit.
__attribute__((noinline)) int GetBit() {
  while (getlen <= 8) {
    getbuf = static_cast<unsigned short>(getbuf | (NextByte() << (8 - getlen)));
    getlen = static_cast<unsigned char>(getlen + 8);
  }
  int i = getbuf;
  getbuf = static_cast<unsigned short>(getbuf << 1);
  getlen--;
  return (i >> 15) & 1;
}

__attribute__((noinline)) int GetByte() {
  while (getlen <= 8) {
    getbuf = static_cast<unsigned short>(getbuf | (NextByte() << (8 - getlen)));
    getlen = static_cast<unsigned char>(getlen + 8);
  }
  int i = getbuf;
  getbuf = static_cast<unsigned short>(getbuf << 8);
  getlen = static_cast<unsigned char>(getlen - 8);
  return (i >> 8) & 0xFF;
}

unsigned char d_code[256];
unsigned char d_len[256];

void MakePositionTables() {
  const int counts[6] = {1, 3, 8, 12, 24, 16};
  int i = 0, v = 0;
  for (int len = 3; len <= 8; len++)
    for (int k = 0; k < counts[len - 3]; k++, v++)
      for (int j = 0; j < (1 << (8 - len)); j++, i++) {
        d_code[i] = static_cast<unsigned char>(v);
        d_len[i] = static_cast<unsigned char>(len);
      }
}

void StartHuff() {
  int i, j;
  for (i = 0; i < N_CHAR; i++) {
    freq[i] = 1;
    son[i] = static_cast<short>(i + T);
    prnt[i + T] = static_cast<short>(i);
  }
  i = 0;
  j = N_CHAR;
  while (j <= R) {
    freq[j] = static_cast<unsigned short>(freq[i] + freq[i + 1]);
    son[j] = static_cast<short>(i);
    prnt[i] = prnt[i + 1] = static_cast<short>(j);
    i += 2;
    j++;
  }
  freq[T] = 0xFFFF;
  prnt[R] = 0;
}

void reconst() {
  int i, j, k;
  unsigned f;
  j = 0;
  for (i = 0; i < T; i++) {
    if (son[i] >= T) {
      freq[j] = static_cast<unsigned short>((freq[i] + 1) / 2);
      son[j] = son[i];
      j++;
    }
  }
  for (i = 0, j = N_CHAR; j < T; i += 2, j++) {
    f = freq[j] = static_cast<unsigned short>(freq[i] + freq[i + 1]);
    for (k = j - 1; f < freq[k]; k--) {
    }
    k++;
    for (int m = j; m > k; m--) {
      freq[m] = freq[m - 1];
      son[m] = son[m - 1];
    }
    freq[k] = static_cast<unsigned short>(f);
    son[k] = static_cast<short>(i);
  }
  for (i = 0; i < T; i++) {
    if ((k = son[i]) >= T) {
      prnt[k] = static_cast<short>(i);
    } else {
      prnt[k] = prnt[k + 1] = static_cast<short>(i);
    }
  }
}

void update(int c) {
  int i, j, k, l;
  if (freq[R] == MAX_FREQ) reconst();
  c = prnt[c + T];
  do {
    k = ++freq[c];
    if (static_cast<unsigned>(k) > freq[l = c + 1]) {
      while (static_cast<unsigned>(k) > freq[++l]) {
      }
      l--;
      freq[c] = freq[l];
      freq[l] = static_cast<unsigned short>(k);
      i = son[c];
      prnt[i] = static_cast<short>(l);
      if (i < T) prnt[i + 1] = static_cast<short>(l);
      j = son[l];
      son[l] = static_cast<short>(i);
      prnt[j] = static_cast<short>(c);
      if (j < T) prnt[j + 1] = static_cast<short>(c);
      son[c] = static_cast<short>(j);
      c = l;
    }
  } while ((c = prnt[c]) != 0);
}

int DecodeChar() {
  unsigned c = static_cast<unsigned>(son[R]);
  while (c < static_cast<unsigned>(T)) {
    c += GetBit();
    c = static_cast<unsigned>(son[c]);
  }
  c -= T;
  update(static_cast<int>(c));
  return static_cast<int>(c);
}

int DecodePosition() {
  unsigned i = static_cast<unsigned>(GetByte());
  unsigned c = static_cast<unsigned>(d_code[i]) << 6;
  int j = d_len[i] - 2;
  while (j--) i = (i << 1) + static_cast<unsigned>(GetBit());
  return static_cast<int>(c | (i & 0x3F));
}

}  // namespace

unsigned long ReferenceDecode(std::FILE* in, std::FILE* out, unsigned long declaredSize,
                              unsigned long storedSize) {
  infile = in;
  remaining = storedSize;
  getbuf = 0;
  getlen = 0;
  MakePositionTables();
  unsigned long count = 0;
  if (declaredSize == 0) return 0;
  StartHuff();
  for (int i = 0; i < N - F; i++) text_buf[i] = ' ';
  int r = N - F;
  while (count < declaredSize) {
    int c = DecodeChar();
    if (c < 256) {
      std::putc(c, out);
      text_buf[r++] = static_cast<unsigned char>(c);
      r &= (N - 1);
      count++;
    } else {
      int i = (r - DecodePosition() - 1) & (N - 1);
      int j = c - 255 + THRESHOLD;
      for (int k = 0; k < j; k++) {
        c = text_buf[(i + k) & (N - 1)];
        if (count < declaredSize) std::putc(c, out);
        text_buf[r++] = static_cast<unsigned char>(c);
        r &= (N - 1);
        count++;
      }
    }
  }
  return count < declaredSize ? count : declaredSize;
}
