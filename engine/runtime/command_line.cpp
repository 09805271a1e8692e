#include "command_line.h"

#include <stddef.h>

#include "win32/command_line.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atoi: white space, an optional sign, digits up to the first non-digit.
// Accumulates in unsigned arithmetic so that an overlong number wraps instead
// of overflowing; window handles are 32-bit values either way.
long ReadNumber(const char* p) {
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned int v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10u + static_cast<unsigned int>(*p++ - '0');
  if (negative) v = 0u - v;
  return static_cast<int>(v);
}

// The handle field starts at the third character after the switch character.
long HandleAfter(const char* sw) {
  if (sw[1] == '\0' || sw[2] == '\0') return 0;
  return ReadNumber(sw + 3);
}

}  // namespace

SaverCommand ParseSaverCommandLine(const char* line) {
  SaverCommand cmd = {kModeNone, kParentNone, 0};
  if (!line) line = "";
  const char* sw = FindSwitch(line);
  if (!sw) {
    cmd.mode = kModeSettings;
    cmd.parent = *line ? kParentForeground : kParentNone;
    return cmd;
  }
  char letter = sw[1];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  switch (letter) {
    case 'C':
      cmd.mode = kModeSettings;
      if (sw[2] == ' ' || sw[2] == ':') {
        cmd.parent = kParentHandle;
        cmd.handle = HandleAfter(sw);
      } else {
        cmd.parent = kParentForeground;
      }
      break;
    case 'S':
      cmd.mode = kModeFullScreen;
      break;
    case 'A':
      cmd.mode = kModePassword;
      cmd.handle = HandleAfter(sw);
      break;
    case 'P':
    case 'L':
      cmd.mode = kModePreview;
      cmd.handle = HandleAfter(sw);
      break;
    default:
      break;
  }
  return cmd;
}
