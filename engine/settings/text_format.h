// Inserting a text into a loaded string: every "%1" of fmt is replaced by
// arg. Portable.
#pragma once
#include <stddef.h>

// Writes the result into out (cap bytes), cut to fit; false when it was cut.
bool FormatString1(char* out, size_t cap, const char* fmt, const char* arg);
