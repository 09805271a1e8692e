// The screen saver command line: which mode, and the window handle it names.
// Portable (no <windows.h>).
//
// The switch character is the first "/" in the line, or the first "-" when
// there is no "/"; the letter after it (any case) selects the mode. A handle
// is read with atoi's rules from the third character after the switch (the
// letter and one separator come first); past the end of the line it is 0.
#pragma once

enum SaverMode {
  kModeNone,        // unknown letter: the engine ends at once
  kModeSettings,    // settings dialog
  kModeFullScreen,  // S
  kModePassword,    // A: change password
  kModePreview,     // P or L
};

enum SettingsParent {
  kParentNone,        // empty command line: no owner
  kParentForeground,  // owner is the foreground window
  kParentHandle,      // owner is the window named by `handle` (may be 0)
};

struct SaverCommand {
  SaverMode mode;
  SettingsParent parent;  // settings mode only
  long handle;            // 32-bit value; password, preview, and settings with kParentHandle
};

SaverCommand ParseSaverCommandLine(const char* line);
