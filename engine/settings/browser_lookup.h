// The registered-browser fallback of OpenURL: which program to start with a
// URL when the shell cannot open it. Portable; the registry is reached
// through ClassesReader so that the rules can be checked without one.
#pragma once
#include <stddef.h>

// Every value read from HKEY_CLASSES_ROOT, and the command key path built
// from a class name, must fit in this many bytes with its NUL.
enum { kClassesValueLimit = 80 };

class ClassesReader {
 public:
  // Reads the default value of subkey under HKEY_CLASSES_ROOT into buf
  // (cap bytes). Fails when the key or value is missing or the value with its
  // NUL does not fit.
  virtual bool ReadDefault(const char* subkey, char* buf, size_t cap) = 0;

 protected:
  ~ClassesReader() {}
};

// Turns a browser command into the program to start: the path between the
// quotes when the command starts with a quoted path, otherwise the text
// before the first blank without quotes at its ends. Arguments are dropped.
// Writes at most cap bytes.
void CommandToProgramPath(const char* command, char* program, size_t cap);

// The program registered to open ".htm" (or, when ".htm" has no class,
// ".html") pages. False when no class, no command, or a value too long.
bool FindRegisteredBrowser(ClassesReader& classes, char* program, size_t cap);
