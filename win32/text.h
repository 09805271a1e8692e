// Bounded string and path building over fixed buffers, and the "%s" filler
// for message texts. Portable: no <windows.h>, unit-tested on the host.
#pragma once
#include <stddef.h>

// Each returns false and leaves dst as it was when the result (with its NUL)
// would not fit in cap bytes.
bool StrCopy(char* dst, size_t cap, const char* src);
bool StrAppend(char* dst, size_t cap, const char* src);
// Appends name, with a "\" in between unless dst is empty or already ends with one.
bool AppendPath(char* dst, size_t cap, const char* name);

void TrimTrailingBlanks(char* s);
// Pointer to the last "\" in s, or nullptr.
const char* LastBackslash(const char* s);

// Comparisons that fold A-Z to a-z and nothing else (no code page applies).
bool EqualsNoCase(const char* a, const char* b);
// Whether the first n characters of s are those of prefix (which has at least n).
bool StartsWithNoCase(const char* s, const char* prefix, size_t n);

// Message texts: fills each "%s" of fmt with the next argument, inserted as
// it is; any other character of fmt is copied. The result is cut to fit cap
// bytes and always NUL-terminated (cap > 0). Returns the length written.
size_t FormatText(char* out, size_t cap, const char* fmt, ...);
