// The installed copy's folder and the data file in it. Each call repeats the
// whole search: the lookup keeps no state.
#pragma once
#include <windows.h>

// Folder of the installed copy, ending with "\\" (short form where the
// system has one), into out (kMaxPath bytes): the saver folder under the
// common application data, else the uninstall entry's InstallLocation, else
// the engine's own folder. FALSE, with out empty, when the engine cannot get
// its own path.
BOOL GetSaverFolder(char* out);
// The data file: saver folder + the engine's long file name cut at its last
// "." + ".dat", into out (kMaxPath bytes). FALSE when no file can be named.
BOOL GetDataFilePath(char* out);
