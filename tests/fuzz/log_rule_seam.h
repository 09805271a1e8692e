// The uninstaller's reading of INSTALL.LOG as the log target drives it, in
// one place, so that the target follows the uninstaller when its rules move.
#pragma once
#include <stddef.h>

// The next line of the log at *pos, read as the uninstaller reads it into
// its 260-character buffer (0: no further line; -1: cut).
int SeamReadLine(const unsigned char* log, size_t size, size_t* pos, char* buf, int cap);

// The saver name from the first line when the uninstaller in ownFolder (no
// trailing "\") follows the log; false where it stops with "Program not
// removed".
bool SeamFollowsLog(const char* firstLine, const char* ownFolder, char* saverName, size_t cap);

// Whether the uninstaller deletes the logged path `line`, and the full path
// it deletes then. Its working folder is ownFolder.
bool SeamDeletes(const char* line, const char* ownFolder, const char* windowsDir,
                 const char* saverName, char* deleted, size_t cap);
