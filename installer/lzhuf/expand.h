// Expansion of LZHUF-compressed payload entries into their destination files.
#pragma once

// Expands the entry at `offset` of the running installer's own file into
// `destination`; `check` runs at the decoder's check points (serving the
// installer's messages) and a true answer stops the expansion. Returns 1 when
// the entry was processed (also when stopped), 0 when the installer's own
// path cannot be obtained.
int ExpandEntry(unsigned long offset, unsigned long unpackedSize, unsigned long storedSize,
                const char* destination, bool (*check)());
