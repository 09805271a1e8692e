#include "win32/shell.h"

#include <shellapi.h>

bool ShellOpen(const char* file, const char* parameters, int show, ULONG mask) {
  SHELLEXECUTEINFOA sei;
  ZeroMemory(&sei, sizeof sei);
  sei.cbSize = sizeof sei;
  sei.fMask = mask;
  sei.lpVerb = "open";
  sei.lpFile = file;
  sei.lpParameters = parameters;
  sei.nShow = show;
  return ShellExecuteExA(&sei) != FALSE;
}
