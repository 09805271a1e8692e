// The package writer's file access, in one place: whole-file reads and
// writes, folders, and errors that name the file and the reason. Paths are
// UTF-8 strings.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// fopen for a UTF-8 path.
FILE* OpenFile(const std::string& path, const char* mode);
// "cannot read x.swf: no such file", "x is a folder", ...
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* err);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, bool executable,
                    std::string* err);
bool FileExists(const std::string& path);
// Creates the folder and its parents; an existing folder is fine.
bool MakeFolders(const std::string& path, std::string* err);
// A path relative to `base` (a folder) unless it is absolute.
std::string ResolvePath(const std::string& base, const std::string& path);
std::string ParentFolder(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder of the running program, or "" when it cannot be found.
std::string ProgramFolder(const char* argv0);
