// Opening a document, page or program through the shell.
#pragma once
#include <windows.h>

// ShellExecuteExA with the verb "open", no working directory and no wait;
// mask adds SEE_MASK_ flags (SEE_MASK_FLAG_NO_UI keeps the shell's own
// error box off). True when the shell started something.
bool ShellOpen(const char* file, const char* parameters, int show, ULONG mask = 0);
