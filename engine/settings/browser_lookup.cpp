#include "browser_lookup.h"

#include <string.h>

#include "record.h"
#include "win32/text.h"

void CommandToProgramPath(const char* command, char* program, size_t cap) {
  if (cap == 0) return;
  const char* start = command;
  size_t n;
  const char* close = *start == '"' ? strchr(start + 1, '"') : nullptr;
  if (close != nullptr) {
    // A quoted path may hold blanks: it runs to its closing quote.
    ++start;
    n = size_t(close - start);
  } else {
    // Otherwise the path ends at the first blank, without stray quotes.
    const char* blank = strchr(start, ' ');
    n = blank ? size_t(blank - start) : strlen(start);
    if (n != 0 && *start == '"') { ++start; --n; }
    if (n != 0 && start[n - 1] == '"') --n;
  }
  if (n >= cap) n = cap - 1;
  memcpy(program, start, n);
  program[n] = '\0';
}

bool FindRegisteredBrowser(ClassesReader& classes, char* program, size_t cap) {
  char className[kClassesValueLimit];
  if (!classes.ReadDefault(".htm", className, sizeof className) &&
      !classes.ReadDefault(".html", className, sizeof className))
    return false;
  char commandKey[kClassesValueLimit];
  if (!StrCopy(commandKey, sizeof commandKey, className) ||
      !StrAppend(commandKey, sizeof commandKey, "\\shell\\open\\command"))
    return false;
  char command[kClassesValueLimit];
  if (!classes.ReadDefault(commandKey, command, sizeof command)) return false;
  CommandToProgramPath(command, program, cap);
  return program[0] != '\0';
}
