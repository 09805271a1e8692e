#include "fileio.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path P(const std::string& s) { return fs::u8path(s); }

std::string Reason(int e) {
  switch (e) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case ENOSPC: return "the disk is full";
    case EISDIR: return "it is a folder";
    default: {
      std::string s = strerror(e);
      if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
      return s;
    }
  }
}

}  // namespace

FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  std::wstring m(mode, mode + strlen(mode));
  return _wfopen(P(path).c_str(), m.c_str());
#else
  return fopen(path.c_str(), mode);
#endif
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* err) {
  std::error_code ec;
  if (fs::is_directory(P(path), ec)) {
    *err = path + " is a folder";
    return false;
  }
  FILE* f = OpenFile(path, "rb");
  if (!f) {
    *err = "cannot read " + path + ": " + Reason(errno);
    return false;
  }
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) != 0) data.insert(data.end(), buf, buf + n);
  bool failed = ferror(f) != 0;
  int e = errno;
  fclose(f);
  if (failed) {
    *err = "cannot read " + path + ": " + Reason(e);
    return false;
  }
  out->swap(data);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, bool executable,
                    std::string* err) {
  std::error_code ec;
  if (fs::is_directory(P(path), ec)) {
    *err = "cannot write " + path + ": it is a folder";
    return false;
  }
  FILE* f = OpenFile(path, "wb");
  if (!f) {
    *err = "cannot write " + path + ": " + Reason(errno);
    return false;
  }
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  int e = errno;
  if (fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    *err = "cannot write " + path + ": " + Reason(e);
    return false;
  }
#ifndef _WIN32
  if (executable)
    fs::permissions(P(path), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
#else
  (void)executable;
#endif
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(P(path), ec);
}

bool MakeFolders(const std::string& path, std::string* err) {
  std::error_code ec;
  if (fs::is_directory(P(path), ec)) return true;
  if (fs::exists(P(path), ec)) {
    *err = "cannot make the folder " + path + ": a file of that name is in the way";
    return false;
  }
  fs::create_directories(P(path), ec);
  if (ec) {
    *err = "cannot make the folder " + path + ": " + ec.message();
    return false;
  }
  return true;
}

std::string ResolvePath(const std::string& base, const std::string& path) {
  fs::path p = P(path);
  if (p.is_absolute() || base.empty()) return path;
  return (P(base) / p).u8string();
}

std::string ParentFolder(const std::string& path) {
  fs::path parent = P(path).parent_path();
  return parent.empty() ? std::string(".") : parent.u8string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return (P(folder) / P(name)).u8string();
}

std::string ProgramFolder(const char* argv0) {
  std::error_code ec;
#ifdef _WIN32
  (void)argv0;
  wchar_t buf[32768];
  DWORD n = GetModuleFileNameW(nullptr, buf, sizeof buf / sizeof buf[0]);
  if (n == 0 || n >= sizeof buf / sizeof buf[0]) return "";
  return fs::path(buf).parent_path().u8string();
#else
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) self = fs::absolute(P(argv0), ec);
  if (ec) return "";
  return self.parent_path().u8string();
#endif
}
