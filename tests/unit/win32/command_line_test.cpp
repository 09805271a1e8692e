// The arguments after the program name and the switch character.
#include "win32/command_line.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(CommandLine, ArgumentsFollowTheProgramName) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"C:\\ProgramData\\Tarnwick LLC\\Moonvale\\Night Sky\\UNINSTAL.EXE\" /s", "/s"},
      {"\"C:\\a b\\UNINSTAL.EXE\"", ""},
      {"\"C:\\a b\\UNINSTAL.EXE\"/s", "/s"},
      {"C:\\x\\UNINSTAL.EXE -S", "-S"},
      {"C:\\x\\UNINSTAL.EXE\t \t/x -s", "/x -s"},
      {"UNINSTAL.EXE", ""},
      {"\"unterminated", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.second, SkipProgramName(c.first)) << c.first;
}

TEST(CommandLine, OnlyTheFirstSlashOrElseHyphenCounts) {
  const std::pair<const char*, bool> cases[] = {
      {"/s", true},    {"/S", true},     {"-s", true},      {"-S", true},
      {"/sx", true},   {"foo -s", true}, {"  /S  ", true},  {"", false},
      {"s", false},    {"/", false},     {"-", false},      {"/ s", false},
      {"/x", false},   {"-x", false},
      {"/x -s", false},  // the slash is found first
      {"-x /s", true},   // any slash wins over the hyphens
      {"a/b -s", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, IsSilentSwitch(c.first)) << "'" << c.first << "'";
  // Taken after the program name: a "-" or "/" inside it does not count.
  EXPECT_FALSE(IsSilentSwitch(SkipProgramName("\"C:\\my-saver\\UNINSTAL.EXE\"")));
  EXPECT_FALSE(IsSilentSwitch(SkipProgramName("C:/Sky/UNINSTAL.EXE")));
}

TEST(CommandLine, SwitchIsTheFirstSlashElseTheFirstHyphen) {
  const char* const lines[] = {"", "s", "a-b/c-d", "-a -b", "x /", "/"};
  const int expected[] = {-1, -1, 3, 0, 2, 0};  // offset of the switch, -1 for none
  for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
    const char* sw = FindSwitch(lines[i]);
    EXPECT_EQ(expected[i], sw ? static_cast<int>(sw - lines[i]) : -1) << "'" << lines[i] << "'";
  }
}

TEST(CommandLine, SilentSwitchOfTheInstaller) {
  struct {
    const char* cmd;
    bool silent;
  } cases[] = {{"", false},       {"/S", true},        {"/s", true},      {"-S", true},
               {"-s", true},      {"/X", false},       {"S", false},      {"  /s extra", true},
               {"-s /x", false},  // the slash switch counts
               {"/s -x", true},   {"-x -s", false},    {"/", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSilentSwitch(c.cmd), c.silent) << c.cmd;
}

}  // namespace
