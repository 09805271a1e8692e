#include "runtime/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* line;
  SaverMode mode;
  SettingsParent parent;
  long handle;
};

const Case kCases[] = {
    // No switch at all: settings, owned by the foreground window unless the line is empty.
    {"", kModeSettings, kParentNone, 0},
    {"words only", kModeSettings, kParentForeground, 0},
    // Full screen, whatever the case, switch character or trailing text.
    {"/s", kModeFullScreen, kParentNone, 0},
    {"/S", kModeFullScreen, kParentNone, 0},
    {"-s", kModeFullScreen, kParentNone, 0},
    {"/S and further words", kModeFullScreen, kParentNone, 0},
    {"ignored text /s", kModeFullScreen, kParentNone, 0},
    // A later "/" wins over an earlier "-".
    {"-s /c", kModeSettings, kParentForeground, 0},
    // Settings with and without an owner handle.
    {"/c", kModeSettings, kParentForeground, 0},
    {"/c,", kModeSettings, kParentForeground, 0},
    {"/C,1234", kModeSettings, kParentForeground, 0},
    {"/c:1234", kModeSettings, kParentHandle, 1234},
    {"/c 1234", kModeSettings, kParentHandle, 1234},
    {"/c:0", kModeSettings, kParentHandle, 0},
    // Preview: the separator is not examined.
    {"/p 1234", kModePreview, kParentNone, 1234},
    {"/p:1234", kModePreview, kParentNone, 1234},
    {"/px1234", kModePreview, kParentNone, 1234},
    {"/L 99", kModePreview, kParentNone, 99},
    {"/p 0", kModePreview, kParentNone, 0},
    {"/p", kModePreview, kParentNone, 0},
    {"/p ", kModePreview, kParentNone, 0},
    // atoi's rules for the number.
    {"/p   +77", kModePreview, kParentNone, 77},
    {"/p -5", kModePreview, kParentNone, -5},
    {"/p 12abc", kModePreview, kParentNone, 12},
    {"/p xyz", kModePreview, kParentNone, 0},
    {"/p 4294967295", kModePreview, kParentNone, -1},
    // Password change.
    {"/a 555", kModePassword, kParentNone, 555},
    {"-A:8", kModePassword, kParentNone, 8},
    // Anything else ends the engine.
    {"/x", kModeNone, kParentNone, 0},
    {"/", kModeNone, kParentNone, 0},
    {"- s", kModeNone, kParentNone, 0},
};

TEST(CommandLine, TableOfModes) {
  for (const Case& c : kCases) {
    SaverCommand cmd = ParseSaverCommandLine(c.line);
    EXPECT_EQ(cmd.mode, c.mode) << "\"" << c.line << "\"";
    if (c.mode == kModeSettings) {
      EXPECT_EQ(cmd.parent, c.parent) << "\"" << c.line << "\"";
    }
    if (c.parent == kParentHandle || c.mode == kModePreview || c.mode == kModePassword) {
      EXPECT_EQ(cmd.handle, c.handle) << "\"" << c.line << "\"";
    }
  }
}

TEST(CommandLine, NullLineIsEmpty) {
  SaverCommand cmd = ParseSaverCommandLine(nullptr);
  EXPECT_EQ(cmd.mode, kModeSettings);
  EXPECT_EQ(cmd.parent, kParentNone);
}

}  // namespace
