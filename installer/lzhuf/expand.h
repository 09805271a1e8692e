// Expansion of LZHUF-compressed payload entries into their destination files.
#pragma once

// Expands the entry at `offset` of the running installer's own file into
// `destination`. Returns 1 when the entry was processed (also when an abort
// stopped it), 0 when the installer's own path cannot be obtained.
int ExpandEntry(unsigned long offset, unsigned long unpackedSize, unsigned long storedSize,
                const char* destination);

// Provided by the installation sequence: serves waiting window messages and
// answers true (stop) when the user has asked to abort and the entry being
// installed is not the uninstaller.
bool InstallCheckpoint();
