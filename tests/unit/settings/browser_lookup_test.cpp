#include "browser_lookup.h"

#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

// HKEY_CLASSES_ROOT as a map of key path -> default value.
struct FakeClasses : ClassesReader {
  std::map<std::string, std::string> keys;
  std::vector<std::string> asked;
  bool ReadDefault(const char* subkey, char* buf, size_t cap) override {
    asked.push_back(subkey);
    auto it = keys.find(subkey);
    if (it == keys.end() || it->second.size() + 1 > cap) return false;
    memcpy(buf, it->second.c_str(), it->second.size() + 1);
    return true;
  }
};

std::string ProgramOf(const char* command, size_t cap = 260) {
  char out[260];
  CommandToProgramPath(command, out, cap);
  return out;
}

TEST(CommandToProgramPath, CutsTheArgumentsAndTheQuotes) {
  struct { const char* command; const char* program; } cases[] = {
      {"C:\\rec.exe", "C:\\rec.exe"},
      {"C:\\rec.exe -nohome", "C:\\rec.exe"},
      {"C:\\rec.exe %1", "C:\\rec.exe"},
      {"\"C:\\rec.exe\" \"%1\"", "C:\\rec.exe"},
      {"\"C:\\rec.exe\"", "C:\\rec.exe"},
      // A quoted path with blanks is taken whole, not cut at its first blank.
      {"\"C:\\Program Files\\Web\\browse.exe\" -url \"%1\"", "C:\\Program Files\\Web\\browse.exe"},
      // An unbalanced quote: cut at the first blank, stray quotes removed.
      {"\"C:\\rec.exe -a", "C:\\rec.exe"},
      {"C:\\rec.exe\" -a", "C:\\rec.exe"},
      {"", ""},
      {"\"\"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(ProgramOf(c.command), c.program) << c.command;
  EXPECT_EQ(ProgramOf("C:\\a-long-name.exe", 6), "C:\\a-");
}

TEST(FindRegisteredBrowser, UsesHtmThenHtml) {
  FakeClasses both;
  both.keys = {{".htm", "htmfile"}, {".html", "htmlfile"},
               {"htmfile\\shell\\open\\command", "C:\\htm.exe %1"},
               {"htmlfile\\shell\\open\\command", "C:\\html.exe %1"}};
  char program[260];
  ASSERT_TRUE(FindRegisteredBrowser(both, program, sizeof program));
  EXPECT_STREQ(program, "C:\\htm.exe");

  FakeClasses htmlOnly;
  htmlOnly.keys = {{".html", "htmlfile"},
                   {"htmlfile\\shell\\open\\command", "\"C:\\rec.exe\" \"%1\""}};
  ASSERT_TRUE(FindRegisteredBrowser(htmlOnly, program, sizeof program));
  EXPECT_STREQ(program, "C:\\rec.exe");
}

TEST(FindRegisteredBrowser, FailsWithoutClassOrCommand) {
  char program[260];
  FakeClasses none;
  EXPECT_FALSE(FindRegisteredBrowser(none, program, sizeof program));
  // ".htm" names a class without a command: ".html" is not tried instead.
  FakeClasses noCommand;
  noCommand.keys = {{".htm", "htmfile"}, {".html", "htmlfile"},
                    {"htmlfile\\shell\\open\\command", "C:\\html.exe"}};
  EXPECT_FALSE(FindRegisteredBrowser(noCommand, program, sizeof program));
  FakeClasses emptyCommand;
  emptyCommand.keys = {{".htm", "htmfile"}, {"htmfile\\shell\\open\\command", ""}};
  EXPECT_FALSE(FindRegisteredBrowser(emptyCommand, program, sizeof program));
}

TEST(FindRegisteredBrowser, EightyByteLimits) {
  char program[260];
  const std::string suffix = "\\shell\\open\\command";
  // Class name of 60 characters: key path 79 characters + NUL = 80 bytes, fits.
  std::string fits(80 - 1 - suffix.size(), 'c');
  FakeClasses ok;
  ok.keys = {{".htm", fits}, {fits + suffix, "C:\\b.exe"}};
  ASSERT_TRUE(FindRegisteredBrowser(ok, program, sizeof program));
  EXPECT_STREQ(program, "C:\\b.exe");
  // One more character: the key path would need 81 bytes; nothing is read.
  std::string tooLong = fits + "c";
  FakeClasses over;
  over.keys = {{".htm", tooLong}, {tooLong + suffix, "C:\\b.exe"}};
  EXPECT_FALSE(FindRegisteredBrowser(over, program, sizeof program));
  EXPECT_EQ(over.asked.size(), 1u);
  // A command of 80 characters needs 81 bytes with its NUL: refused.
  FakeClasses longCommand;
  longCommand.keys = {{".htm", "h"}, {"h" + suffix, "C:\\" + std::string(77, 'x')}};
  EXPECT_FALSE(FindRegisteredBrowser(longCommand, program, sizeof program));
  longCommand.keys["h" + suffix].pop_back();
  EXPECT_TRUE(FindRegisteredBrowser(longCommand, program, sizeof program));
}

}  // namespace
