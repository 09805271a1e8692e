// libFuzzer target for the uninstaller's reading of INSTALL.LOG: every line
// as it reads them, the saver name and keys from the first line with the
// check that the log is the folder's own, and the decision for each logged
// path. The input is the log.
//
// Aborts when a line is not what the reader promises (no control character,
// at most 259 characters, its length returned or -1 when cut), when the
// reader stops consuming the log, when the names could address a parent key
// or another saver's folder, when a path that the uninstaller would delete
// resolves to something other than a file directly in its own folder or the
// saver's engine, or when a line that plainly names one of those is skipped.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "log_rule_seam.h"
#include "record.h"

namespace {

void Require(bool ok) {
  if (!ok) abort();
}

const char kWindowsDir[] = "C:\\windows";
const char kSaversBase[] = "C:\\ProgramData\\Tarnwick LLC\\Moonvale\\";

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The full path that a logged line names, for the plain forms: a drive path,
// a rooted path (on the folder's drive) or a relative one (from the folder,
// the uninstaller's working folder). False for forms left unjudged: device
// and network paths, drive-relative paths, and components whose meaning the
// file system changes (trailing dots or blanks, streams, wildcards).
bool Resolve(const char* line, const std::string& folder, std::string* full) {
  std::string p = line;
  for (char& c : p)
    if (c == '/') c = '\\';
  std::string base;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return false;
  if (p.size() >= 2 && p[1] == ':') {
    if (p.size() < 3 || p[2] != '\\') return false;
    base = p.substr(0, 2);
    p = p.substr(3);
  } else if (!p.empty() && p[0] == '\\') {
    base = folder.substr(0, 2);
    p = p.substr(1);
  } else {
    base = folder.substr(0, 2);
    p = folder.substr(3) + "\\" + p;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= p.size()) {
    size_t end = p.find('\\', at);
    if (end == std::string::npos) end = p.size();
    std::string c = p.substr(at, end - at);
    at = end + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (c.back() == '.' || c.back() == ' ' || c.find_first_of(":*?\"<>|") != std::string::npos)
      return false;
    parts.push_back(c);
  }
  *full = base;
  for (const std::string& c : parts) *full += "\\" + c;
  return !parts.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  char line[kMaxPath];
  std::vector<std::string> lines;
  for (;;) {
    size_t before = pos;
    int n = SeamReadLine(data, size, &pos, line, kMaxPath);
    if (n == 0) break;
    Require(pos > before);
    size_t len = strlen(line);
    Require(n == -1 ? len == kMaxPath - 1 : static_cast<size_t>(n) == len && len > 0);
    for (size_t i = 0; i < len; ++i)
      Require(static_cast<unsigned char>(line[i]) >= 0x20 && line[i] != 0x7F);
    lines.push_back(line);
  }
  Require(pos <= size);
  if (lines.empty()) return 0;

  // The uninstaller lies in the folder named after the saver of the first
  // line (any other folder makes it stop), or in that of another saver.
  char named[kMaxPath];
  bool suffixP;
  std::string folder = std::string(kSaversBase) + "Night Sky";
  if (DeriveNamesFromLogLine(lines[0].c_str(), named, sizeof named, &suffixP) && !strchr(named, '/') &&
      folder.size() - 9 + strlen(named) < kMaxPath && !(data[size - 1] & 1))
    folder = std::string(kSaversBase) + named;
  char saverName[kMaxPath];
  if (!SeamFollowsLog(lines[0].c_str(), folder.c_str(), saverName, sizeof saverName)) return 0;
  // A name that is empty or holds a separator would make the keys address
  // a parent or another saver's key.
  Require(saverName[0] != '\0' && strchr(saverName, '\\') == nullptr);
  Require(SameNoCase(folder.substr(folder.rfind('\\') + 1), saverName));

  // What is deleted is a file directly in the folder or the engine; and a
  // line that plainly names one of them (within the path limit) is deleted.
  std::string engine = std::string(kWindowsDir) + "\\" + saverName + ".scr";
  for (const std::string& l : lines) {
    char deleted[kMaxPath];
    bool deletes = SeamDeletes(l.c_str(), folder.c_str(), kWindowsDir, saverName, deleted, sizeof deleted);
    std::string full;
    if (deletes && Resolve(deleted, folder, &full))
      Require(SameNoCase(full.substr(0, full.rfind('\\')), folder) || SameNoCase(full, engine));
    if (Resolve(l.c_str(), folder, &full) && full.size() < kMaxPath &&
        (SameNoCase(full.substr(0, full.rfind('\\')), folder) || SameNoCase(full, engine)))
      Require(deletes);
  }
  return 0;
}
