// The folder of the installed copy, and the data file in it.
#include "saver_folder.h"

#include <string.h>

#include "record_win32.h"
#include "runtime/saver_data.h"
#include "win32/folders.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace {

bool EntryExists(const char* path) {
  WIN32_FIND_DATAA found;
  return FindHandle(path, &found).Ok();
}

// The engine's long file name (false when the file system lookup fails).
bool OwnLongName(const char* path, char* name) {
  WIN32_FIND_DATAA found;
  return FindHandle(path, &found).Ok() && StrCopy(name, kMaxPath, found.cFileName);
}

// Copies folder + "\\" into out only when the whole of it fits, so a
// candidate that cannot be completed leaves out empty for the next one.
bool TakeFolder(const char* folder, char* out) {
  char scratch[kMaxPath];
  if (!StrCopy(scratch, sizeof scratch, folder) || !StrAppend(scratch, sizeof scratch, "\\")) return false;
  return StrCopy(out, kMaxPath, scratch);
}

// Candidate 2: the uninstall entry's "InstallLocation", when it exists.
bool InstallLocation(const char* saverName, char* out) {
  char key[kMaxKey];
  if (!MakeUninstallKey(key, sizeof key, saverName, false)) return false;
  char value[kMaxPath + 1];
  DWORD type = 0, size = kMaxPath;
  {
    RegKey k;
    if (k.Open(HKEY_LOCAL_MACHINE, key, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
    if (::RegQueryValueExA(k.Get(), kInstallLocationValue, nullptr, &type,
                           reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return false;
  }
  value[size < static_cast<DWORD>(kMaxPath) ? size : static_cast<DWORD>(kMaxPath)] = '\0';
  return value[0] && EntryExists(value) && TakeFolder(value, out);
}

}  // namespace

BOOL GetSaverFolder(char* out) {
  out[0] = '\0';
  char self[kMaxPath];
  if (!GetOwnPath(self, sizeof self)) return FALSE;
  char folder[kMaxPath] = "";
  char longName[kMaxPath], saverName[kMaxPath];
  if (OwnLongName(self, longName) && SaverNameFromLongName(longName, saverName, sizeof saverName)) {
    char base[kMaxPath], candidate[kMaxPath];
    if (GetCommonDataBase(base, sizeof base, nullptr) &&
        MakeSaverFolder(candidate, sizeof candidate, base, saverName)) {
      // MakeSaverFolder ends with "\": look the folder itself up.
      candidate[strlen(candidate) - 1] = '\0';
      if (EntryExists(candidate)) TakeFolder(candidate, folder);
    }
    if (!folder[0]) InstallLocation(saverName, folder);
  }
  if (!folder[0]) {
    const char* slash = LastBackslash(self);
    size_t n = slash ? static_cast<size_t>(slash - self) + 1 : 0;
    memcpy(folder, self, n);
    folder[n] = '\0';
    if (!slash) StrCopy(folder, sizeof folder, ".\\");
  }
  char shortForm[kMaxPath];
  DWORD n = ::GetShortPathNameA(folder, shortForm, sizeof shortForm);
  StrCopy(out, kMaxPath, n >= 1 && n < kMaxPath ? shortForm : folder);
  return TRUE;
}

BOOL GetDataFilePath(char* out) {
  out[0] = '\0';
  char folder[kMaxPath], self[kMaxPath], longName[kMaxPath], dataName[kMaxPath];
  if (!GetSaverFolder(folder) || !folder[0]) return FALSE;
  if (!GetOwnPath(self, sizeof self) || !OwnLongName(self, longName)) return FALSE;
  if (!DataFileNameFromLongName(longName, dataName, sizeof dataName)) return FALSE;
  return StrCopy(out, kMaxPath, folder) && StrAppend(out, kMaxPath, dataName);
}
