// Shared steps of the installer's end-to-end tests: packages and stand-ins
// copied to C:, a clean slate between cases, the installed saver's paths,
// and answering the installer's boxes and dialogs.
#pragma once
#include <string>
#include <vector>

#include "e2e.h"
#include "record.h"

namespace inst {

extern const char kSaver[];          // "Night Sky"
extern const char kCaption[];        // "Night Sky Screen Saver Installation"
extern const char kFlashCaption[];   // "Install Latest Flash Player"
extern const char kInfoCaption[];    // caption of the information dialog
extern const std::string kUninstallKey;  // under HKEY_LOCAL_MACHINE
extern const char kFlashKey[];       // the control's InprocServer32 key under HKEY_CLASSES_ROOT
extern const char kLaunchLog[];      // where launchrec writes when started by the installer

std::string EnginePath();     // C:\windows\Night Sky.scr
std::string SaverFolder();    // ...\Tarnwick LLC\Moonvale\Night Sky (no trailing "\")
std::string InSaverFolder(const char* name);
std::string PackageFile(const char* name);  // build-time payload file, as a Z: path

// Removes every trace of an earlier case: installed files, the record, the
// Flash registration, the launch log; turns the screen saver off.
void Reset();
// Registers a stand-in Flash control file (flashver5, flashver6, flashver6us)
// or, with nullptr, removes the registration.
void RegisterFlash(const char* standin);
// Makes launchrec the handler of https addresses (the download pages).
void RegisterBrowser();

// Starts package `name` (copied to C:\inst\<name>.exe) with the argument text.
e2e::Process StartInstaller(const char* name, const char* args = "");

// A visible message box or dialog of the installer by caption (never the
// "Installing" dialog), waited for up to 20 s.
HWND WaitBox(const e2e::Process& p, const char* caption);
// The "Installing" dialog: the installation caption with control 1001.
HWND WaitInstallingDialog(const e2e::Process& p, const char* caption = kCaption);
// Waits for the box and presses the button; false when it did not appear.
bool Answer(const e2e::Process& p, const char* caption, int button);

std::vector<std::string> LaunchLog();  // the lines launchrec wrote
// The lines once there are `count` of them (waiting up to 10 s), sorted: the
// programs started are processes of their own, and their lines may come in
// either order.
std::vector<std::string> SortedLaunchLog(std::size_t count);
bool Installed();                      // the engine or the saver folder exists
// Waits up to 60 s for a rollback to remove the engine, the saver folder and
// the uninstall key; on failure *left says what is still there.
bool WaitRolledBack(std::string* left);
std::string ExpectedLog();             // INSTALL.LOG of one run of "plain"

}  // namespace inst
