#include "uninstall_rules.h"

#include <string.h>

const char kConfirmText[] = "Are you sure you want to completely remove %s and all of its components?";
const char kConfirmCaption[] = "Confirm File Deletion";
const char kNotRemovedText[] = "Program not removed";
const char kErrorCaption[] = "Error!!!";
const char kAdminText[] =
    "This software was installed under an account with administrator rights. You should log onto "
    "an account with administrator rights to uninstall this software.";
const char kLeftoverText[] =
    "Not all files associated with this program were deleted.  For a list of files that were "
    "added after installation, look in the directory '%s'.";
const char kLeftoverCaption[] = "Not all files deleted";
const char kRemovedText[] = "The program has been removed.";
const char kRemovedCaption[] = "Program Removed";
const char kBatchPath[] = "\\DelUS.bat";

const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

static const char* FindChar(const char* s, char c) {
  for (; *s != '\0'; ++s)
    if (*s == c) return s;
  return nullptr;
}

bool IsSilentSwitch(const char* args) {
  const char* sw = FindChar(args, '/');
  if (!sw) sw = FindChar(args, '-');
  return sw && (sw[1] == 'S' || sw[1] == 's');
}

void FormatNotice(char* out, size_t cap, const char* pattern, const char* arg) {
  if (cap == 0) return;
  size_t n = 0;
  bool used = false;
  for (const char* p = pattern; *p != '\0' && n + 1 < cap; ++p) {
    if (!used && p[0] == '%' && p[1] == 's') {
      for (const char* a = arg; *a != '\0' && n + 1 < cap; ++a) out[n++] = *a;
      used = true;
      ++p;
    } else {
      out[n++] = *p;
    }
  }
  out[n] = '\0';
}

bool MakeLogPath(char* out, size_t cap, const char* ownPath) {
  char t[kMaxPath];
  if (!MakeFolderOf(t, sizeof t, ownPath) || !LastBackslash(ownPath)) return false;
  return StrAppend(t, sizeof t, "\\") && StrAppend(t, sizeof t, kLogFileName) && StrCopy(out, cap, t);
}

bool MakeFolderOf(char* out, size_t cap, const char* path) {
  char t[kMaxPath];
  if (!StrCopy(t, sizeof t, path)) return false;
  if (const char* last = LastBackslash(t)) t[last - t] = '\0';
  return StrCopy(out, cap, t);
}

bool MakeSearchPattern(char* out, size_t cap, const char* logPath) {
  char t[kMaxPath];
  if (!StrCopy(t, sizeof t, logPath)) return false;
  const char* last = LastBackslash(t);
  t[last ? last - t + 1 : 0] = '\0';
  return StrAppend(t, sizeof t, "*.*") && StrCopy(out, cap, t);
}

bool CountsAsLeftover(const char* name) { return name[0] != '.'; }

bool DeriveUninstallNames(const char* firstLine, UninstallNames* names) {
  bool suffixP = false;
  return DeriveNamesFromLogLine(firstLine, names->saverName, sizeof names->saverName, &suffixP) &&
         MakeUninstallKey(names->uninstallKey, sizeof names->uninstallKey, names->saverName, suffixP) &&
         MakeSettingsKey(names->settingsKey, sizeof names->settingsKey, names->saverName);
}

static char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the first n characters of s are prefix (which has at least n).
static bool StartsWithNoCase(const char* s, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (FoldCase(s[i]) != FoldCase(prefix[i])) return false;  // also stops at the end of s
  return true;
}

static bool EqualsNoCase(const char* a, const char* b) {
  size_t n = strlen(b);
  return StartsWithNoCase(a, b, n) && a[n] == '\0';
}

// The length of folder without a trailing "\".
static size_t FolderLength(const char* folder) {
  size_t n = strlen(folder);
  return n != 0 && folder[n - 1] == '\\' ? n - 1 : n;
}

bool IsOwnSaverName(const char* saverName, const char* ownFolder) {
  size_t n = FolderLength(ownFolder);
  size_t start = n;
  while (start != 0 && ownFolder[start - 1] != '\\') --start;
  // A folder without any "\" (a bare drive, say) has no name of its own.
  if (start == 0 || start == n) return false;
  return strlen(saverName) == n - start && StartsWithNoCase(saverName, ownFolder + start, n - start);
}

// A name that stays in the folder it is appended to: not empty, not "." or
// "..", and without a separator or a stream or drive colon.
static bool IsPlainFileName(const char* name) {
  if (name[0] == '\0' || (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
    return false;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return false;
  return true;
}

bool MayDeleteLoggedFile(const char* fullPath, const char* ownFolder, const char* windowsDir,
                         const char* saverName) {
  size_t n = FolderLength(ownFolder);
  if (n != 0 && StartsWithNoCase(fullPath, ownFolder, n) && fullPath[n] == '\\' &&
      IsPlainFileName(fullPath + n + 1))
    return true;
  char engine[kMaxPath];
  return windowsDir[0] != '\0' && saverName[0] != '\0' && StrCopy(engine, sizeof engine, windowsDir) &&
         PathAppend(engine, sizeof engine, saverName) &&
         StrAppend(engine, sizeof engine, kEngineExtension) && EqualsNoCase(fullPath, engine);
}

namespace {
// Appends to a bounded buffer; remembers an overflow instead of writing past the end.
struct Writer {
  char* out;
  size_t cap;
  size_t len;
  bool full;
  void Put(char c) {
    if (len + 1 < cap) out[len++] = c;
    else full = true;
  }
  void Text(const char* s) {
    while (*s != '\0') Put(*s++);
  }
  // A path in double quotes, "%" written as "%%".
  void Quoted(const char* s) {
    Put('"');
    for (; *s != '\0'; ++s) {
      if (*s == '%') Put('%');
      Put(*s);
    }
    Put('"');
  }
};
}  // namespace

int FormatRemovalBatch(char* out, size_t cap, const char* exePath, const char* folder) {
  if (cap == 0) return -1;
  Writer w = {out, cap, 0, false};
  w.Text(":Repeat\r\n");
  w.Text("del ");
  w.Quoted(exePath);
  w.Text("\r\nif exist ");
  w.Quoted(exePath);
  w.Text(" goto Repeat\r\nrmdir ");
  w.Quoted(folder);
  w.Text("\r\ndel ");
  w.Quoted(kBatchPath);
  w.Text("\r\n");
  out[w.len] = '\0';
  if (w.full) {
    out[0] = '\0';
    return -1;
  }
  return static_cast<int>(w.len);
}
