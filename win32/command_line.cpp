#include "win32/command_line.h"

#include <string.h>

const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

const char* FindSwitch(const char* args) {
  const char* sw = strchr(args, '/');
  return sw ? sw : strchr(args, '-');
}

bool IsSilentSwitch(const char* args) {
  const char* sw = FindSwitch(args);
  return sw && (sw[1] == 'S' || sw[1] == 's');
}
