#include "log_rule_seam.h"

#include <string.h>

#include "record.h"
#include "uninstall_rules.h"

namespace {
struct Cursor {
  const unsigned char* data;
  size_t size;
  size_t* pos;
};

int NextByte(void* ctx, unsigned char* byte) {
  Cursor& c = *static_cast<Cursor*>(ctx);
  if (*c.pos >= c.size) return 0;
  *byte = c.data[(*c.pos)++];
  return 1;
}

// What GetFullPathNameA makes of a line, for the forms a log may hold: "/"
// becomes "\", a relative line is taken from the working folder and a
// rooted one on its drive, "." and ".." are resolved (never above the root).
// Device and network paths ("\\...") are left as they are. False when the
// result does not fit.
bool FullPath(const char* line, const char* cwd, char* out, size_t cap) {
  char t[2 * kMaxPath + 2];
  size_t n = strlen(line);
  if (n >= kMaxPath) return false;
  char p[kMaxPath];
  for (size_t i = 0; i <= n; ++i) p[i] = line[i] == '/' ? '\\' : line[i];
  if (p[0] == '\\' && p[1] == '\\') return StrCopy(out, cap, p);
  size_t root;  // characters of t that ".." never removes: "X:"
  if (p[0] != '\0' && p[1] == ':') {
    t[0] = p[0];
    t[1] = ':';
    t[2] = '\0';
    if (p[2] != '\\' && (p[0] | 0x20) == (cwd[0] | 0x20)) StrCopy(t, sizeof t, cwd);
    StrAppend(t, sizeof t, "\\");
    StrAppend(t, sizeof t, p + 2);
  } else if (p[0] == '\\') {
    t[0] = cwd[0];
    t[1] = ':';
    t[2] = '\0';
    StrAppend(t, sizeof t, p);
  } else {
    StrCopy(t, sizeof t, cwd);
    StrAppend(t, sizeof t, "\\");
    StrAppend(t, sizeof t, p);
  }
  root = 2;
  // Rebuild from the components after "X:".
  char r[sizeof t];
  size_t len = root;
  memcpy(r, t, root);
  for (const char* c = t + root; *c != '\0';) {
    while (*c == '\\') ++c;
    const char* e = c;
    while (*e != '\0' && *e != '\\') ++e;
    size_t k = static_cast<size_t>(e - c);
    if (k == 0 || (k == 1 && c[0] == '.')) {
    } else if (k == 2 && c[0] == '.' && c[1] == '.') {
      while (len > root && r[len - 1] != '\\') --len;
      if (len > root) --len;
    } else {
      r[len++] = '\\';
      memcpy(r + len, c, k);
      len += k;
    }
    c = e;
  }
  if (len == root) r[len++] = '\\';
  r[len] = '\0';
  return StrCopy(out, cap, r);
}
}  // namespace

int SeamReadLine(const unsigned char* log, size_t size, size_t* pos, char* buf, int cap) {
  Cursor c = {log, size, pos};
  return ReadLogLineFrom(NextByte, &c, buf, cap);
}

bool SeamFollowsLog(const char* firstLine, const char* ownFolder, char* saverName, size_t cap) {
  UninstallNames names;
  return DeriveUninstallNames(firstLine, &names) && IsOwnSaverName(names.saverName, ownFolder) &&
         StrCopy(saverName, cap, names.saverName);
}

bool SeamDeletes(const char* line, const char* ownFolder, const char* windowsDir,
                 const char* saverName, char* deleted, size_t cap) {
  char full[kMaxPath];
  return FullPath(line, ownFolder, full, sizeof full) &&
         MayDeleteLoggedFile(full, ownFolder, windowsDir, saverName) && StrCopy(deleted, cap, full);
}
