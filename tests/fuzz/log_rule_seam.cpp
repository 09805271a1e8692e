#include "log_rule_seam.h"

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
}  // namespace

int SeamReadLine(const unsigned char* log, size_t size, size_t* pos, char* buf, int cap) {
  Cursor c = {log, size, pos};
  return ReadLogLineFrom(NextByte, &c, buf, cap);
}

bool SeamSaverName(const char* firstLine, char* saverName, size_t cap) {
  UninstallNames names;
  if (!DeriveUninstallNames(firstLine, &names)) return false;
  return StrCopy(saverName, cap, names.saverName);
}

// Every logged path is deleted.
bool SeamDeletes(const char*, const char*, const char*, const char*) { return true; }
const bool kSeamHasDeletionRule = false;
