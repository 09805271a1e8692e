// The command line as a GUI program gets it from GetCommandLineA: the
// arguments after the program name, and the switch character. Portable.
#pragma once

// The text after the program name of a full command line: the name is either
// enclosed in double quotes or runs up to the first blank or tab.
const char* SkipProgramName(const char* commandLine);

// The switch character: the first "/" of args or, without any "/", the first
// "-"; nullptr when there is neither.
const char* FindSwitch(const char* args);

// Silent when the switch character is followed by "S" or "s". Only that one
// switch counts.
bool IsSilentSwitch(const char* args);
