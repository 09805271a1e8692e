// Reading the saver data file: opened for reading with other writers denied,
// the header and (when asked for) the text block read with one read each,
// closed again. Missing bytes of a short file decode as zeros; the counts
// that arrived are returned for readers that need whole blocks.
#pragma once
#include <windows.h>

#include "runtime/saver_data.h"

// FALSE when the file cannot be opened. text may be nullptr (header only).
BOOL ReadSaverDataFile(const char* path, SaverHeader* header, SaverText* text,
                       DWORD* headerGot = nullptr, DWORD* textGot = nullptr);
