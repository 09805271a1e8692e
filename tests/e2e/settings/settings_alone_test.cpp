// The settings library on its own, in process (no runtime, no application
// object): the folder lookup finds this program's saver folder, and the
// settings mode shows the dialog from that folder's data file and stores the
// sound choice made in it. The program stands in for an engine named after
// itself ("t_settings_alone").
#include <string>

#include "e2e.h"
#include "saver_fixture.h"
#include "saver_folder.h"
#include "settings_dlg.h"
#include "settings_ids.h"

namespace {

const char kName[] = "Lone Saver";
const std::string kKey = std::string(kSettingsRoot) + "\\" + kName;

std::string ShortForm(const std::string& path) {
  char buf[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

// What the dialog showed, read from a thread of its own while the test's
// thread runs the modal loop; then the sound box is cleared and OK pressed.
struct Driver {
  bool found = false, soundShown = false, soundWasChecked = false;
  std::string name;
  static DWORD WINAPI Run(void* p) {
    Driver* d = static_cast<Driver*>(p);
    HWND dlg = e2e::WaitWindow("#32770", (std::string(kName) + " Screen Saver").c_str(), 10000,
                               GetCurrentProcessId());
    // Shown once its initialisation (caption first, sound box last) is over.
    if (!dlg || !e2e::WaitFor([&] { return e2e::IsVisible(dlg); }, 10000)) return 0;
    d->found = true;
    d->name = e2e::ItemText(dlg, IDC_SAVER_NAME);
    HWND sound = e2e::Item(dlg, IDC_ENABLE_SOUND);
    d->soundShown = e2e::IsVisible(sound);
    d->soundWasChecked = SendMessageA(sound, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageA(sound, BM_CLICK, 0, 0);
    e2e::PressButton(dlg, IDOK);
    return 0;
  }
};

}  // namespace

E2E_TEST(SettingsRunFromTheirOwnLibrary) {
  std::string folder = e2e::CommonAppData() + "\\Tarnwick LLC\\Moonvale\\t_settings_alone\\";
  E2E_REQUIRE(e2e::MakeDirs(folder));
  fx::DataFile d;
  d.name = kName;
  d.description = "Alone in the dark.";
  d.hasSound = true;
  E2E_REQUIRE(e2e::WriteFileBytes(folder + "t_settings_alone.dat", fx::DataFileBytes(d)));
  e2e::DeleteRegTree(HKEY_CURRENT_USER, kKey);

  char found[MAX_PATH], dataFile[MAX_PATH];
  E2E_REQUIRE(GetSaverFolder(found));
  E2E_EQ(std::string(found), ShortForm(folder));
  E2E_REQUIRE(GetDataFilePath(dataFile));
  E2E_EQ(std::string(dataFile), ShortForm(folder) + "t_settings_alone.dat");

  Driver driver;
  HANDLE t = CreateThread(nullptr, 0, Driver::Run, &driver, 0, nullptr);
  E2E_REQUIRE(t);
  // An owner was named, so OK does not go on to the display settings.
  RunSettings(nullptr, TRUE);
  WaitForSingleObject(t, 10000);
  CloseHandle(t);
  E2E_REQUIRE(driver.found) << "no settings dialog";
  E2E_EQ(driver.name, kName);
  E2E_CHECK(driver.soundShown && driver.soundWasChecked) << "a movie with sound starts with sound on";
  e2e::RegValue sound = e2e::ReadReg(HKEY_CURRENT_USER, kKey, kSoundValue);
  E2E_CHECK(sound.found && sound.type == REG_DWORD && sound.AsDword() == 0) << "the cleared sound box was not stored";
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
