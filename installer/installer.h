// State and entry points of the installer stub. One run, one thread: the
// run's state lives in plain globals.
#pragma once
#include <windows.h>

#include "package.h"
#include "record.h"
#include "record_win32.h"
#include "win32/handles.h"

enum {
  kCaptionBuffer = kMaxPath + 64,  // "<saver name> Screen Saver Installation"
  kMessageBuffer = 1024,           // message box texts with a name and a path in them
  kSaverFileBuffer = kMaxPath + 8,
};

extern HINSTANCE g_instance;
extern bool g_silent;
extern char g_saverName[kDirectorySaverNameField];
extern DWORD g_directX;
extern char g_caption[kCaptionBuffer];
extern char g_saverFile[kSaverFileBuffer];
extern char g_saverPath[kMaxPath];
extern char g_saverFolder[kMaxPath];
extern char g_moviePath[kMaxPath];

// The installer's own file, open for reading; closes itself.
class PackageFile {
 public:
  PackageFile();
  // Opens the file and finds the package directory; false when either fails.
  bool Open();
  void Close();
  bool IsOpen() const { return file_.Ok(); }
  DWORD DirectoryOffset() const { return directory_; }
  ByteSource Source();
 private:
  LegacyFile file_;
  DWORD directory_;
};

// Payload access.
void ReadPackageHeader(char* name, DWORD* directX);
void CopyStoredEntry(PackageFile& file, const PackageEntry& entry, const char* destination,
                     CheckFn check, char* buffer);

// The installation sequence, run from the main window's first timer message.
void RunInstallation(HWND mainWnd);

// System checks: true means go on.
bool CheckExistingSaver();
bool CheckDiskSpace(DWORD* requiredSize);
bool CheckAdminRights(const char* saverFileName);
bool CheckFlashPlayer(const char* moviePath, bool silent, HWND owner);
void CheckDirectX(HWND owner);
DWORD GetFreeKilobytes(const char* path);
void OpenDownloadPage(const char* url, HWND owner);
