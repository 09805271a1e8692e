// The start-up sound rule under Wine, against the winmm stand-in (a speakers
// line with a mute control kept in the registry): which savers mute the
// speakers, in every mode, and that the exit restores only what was switched.
#include <stdio.h>
#include <string.h>

#include "e2e.h"
#include "saver_fixture.h"
#include "settings_ids.h"

namespace {

const char kMixerKey[] = "Software\\MVLF Test\\Fake Mixer";

struct Mixer {
  bool device = true;
  DWORD channels = 2;
  bool uniform = false, noMute = false, failRead = false;
  std::vector<DWORD> mute{0, 0};
};

void SetMixer(const Mixer& m) {
  e2e::DeleteRegTree(HKEY_CURRENT_USER, kMixerKey);
  e2e::WriteRegDword(HKEY_CURRENT_USER, kMixerKey, "Device", m.device);
  e2e::WriteRegDword(HKEY_CURRENT_USER, kMixerKey, "Channels", m.channels);
  e2e::WriteRegDword(HKEY_CURRENT_USER, kMixerKey, "Uniform", m.uniform);
  e2e::WriteRegDword(HKEY_CURRENT_USER, kMixerKey, "NoMute", m.noMute);
  e2e::WriteRegDword(HKEY_CURRENT_USER, kMixerKey, "FailRead", m.failRead);
  std::string raw(reinterpret_cast<const char*>(m.mute.data()), m.mute.size() * sizeof(DWORD));
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CURRENT_USER, kMixerKey, "Mute", raw, REG_BINARY));
}

std::string MuteState() {
  e2e::RegValue v = e2e::ReadReg(HKEY_CURRENT_USER, kMixerKey, "Mute");
  std::string s;
  for (size_t i = 0; i + 4 <= v.data.size(); i += 4) {
    DWORD d;
    memcpy(&d, &v.data[i], 4);
    s += (i ? "," : "") + std::to_string(d);
  }
  return s;
}

std::string MixerLog() { return e2e::ReadReg(HKEY_CURRENT_USER, kMixerKey, "Log").AsString(); }

enum Sound { kMissing, kOff, kOn, kFive };

// A saver with the winmm stand-in beside it, loaded in place of the system's.
fx::Saver MakeSoundSaver(const std::string& tag, bool hasSound, Sound sound, size_t dataSize = 11194) {
  fx::DataFile d;
  d.name = "Surf " + tag;
  d.hasSound = hasSound;
  d.size = dataSize;
  fx::Saver s = fx::MakeSaver(tag, d.name, &d);
  E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/standins/fakemixer/winmm.dll"), s.folder + "\\winmm.dll"));
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CURRENT_USER,
                              "Software\\Wine\\AppDefaults\\" + d.name + ".scr\\DllOverrides", "winmm", "native"));
  if (sound != kMissing)
    e2e::WriteRegDword(HKEY_CURRENT_USER, s.Key(), kSoundValue, sound == kOff ? 0 : sound == kOn ? 1 : 5);
  return s;
}

// The rule's cases, run in password mode (start-up completes at once there).
E2E_TEST(RuleDecidesWhetherToMute) {
  struct Case {
    const char* what;
    bool hasSound;
    Sound sound;
    size_t dataSize;
    Mixer mixer;
    const char* log;    // every read and write of the mute control
    const char* after;  // its values once the engine has ended
  };
  Mixer plain;
  Mixer muted; muted.mute = {1, 1};
  Mixer half; half.mute = {1, 0};
  Mixer wide; wide.channels = 4; wide.mute = {0, 1, 0, 0};
  Mixer uniform; uniform.uniform = true; uniform.channels = 6; uniform.mute = {0, 0, 0, 0, 0, 0};
  Mixer none; none.device = false;
  Mixer noControl; noControl.noMute = true;
  Mixer unreadable; unreadable.failRead = true;
  const Case cases[] = {
      {"Sound missing", true, kMissing, 11194, plain, "", "0,0"},
      {"Sound 1", true, kOn, 11194, plain, "", "0,0"},
      {"Sound 5", true, kFive, 11194, plain, "", "0,0"},
      {"no has-sound flag", false, kOff, 11194, plain, "", "0,0"},
      {"data file one byte short", true, kOff, 11149, plain, "", "0,0"},
      {"header only", true, kOff, 654, plain, "", "0,0"},
      {"Sound 0: muted, then restored", true, kOff, 11194, plain,
       "get(0,0) set(1,1) get(1,1) set(0,0) ", "0,0"},
      {"exactly 11150 bytes", true, kOff, 11150, plain, "get(0,0) set(1,1) get(1,1) set(0,0) ", "0,0"},
      {"already muted: left alone", true, kOff, 11194, muted, "get(1,1) ", "1,1"},
      {"one end muted", true, kOff, 11194, half, "get(1,0) set(1,1) get(1,1) set(0,0) ", "0,0"},
      {"four channels: only the ends", true, kOff, 11194, wide,
       "get(0,1,0,0) set(1,1,0,1) get(1,1,0,1) set(0,1,0,0) ", "0,1,0,0"},
      {"uniform control: one value", true, kOff, 11194, uniform, "get(0) set(1) get(1) set(0) ",
       "0,0,0,0,0,0"},
      {"no mixer device", true, kOff, 11194, none, "", "0,0"},
      {"no mute control", true, kOff, 11194, noControl, "", "0,0"},
      {"values unreadable", true, kOff, 11194, unreadable, "", "0,0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    fx::Saver s = MakeSoundSaver("rule" + std::to_string(n++), c.hasSound, c.sound, c.dataSize);
    SetMixer(c.mixer);
    e2e::Process p = fx::StartSaver(s, "/a:0");
    E2E_REQUIRE(p.Wait(20000)) << c.what << ": the engine did not end";
    E2E_EQ(MixerLog(), c.log) << c.what;
    E2E_EQ(MuteState(), c.after) << c.what;
  }
}

// Every mode that completes start-up applies the rule; the windowed modes keep
// the speakers muted while they run.
E2E_TEST(EveryModeMutesUntilExit) {
  const char* modes[] = {"settings", "password", "preview", "full screen"};
  int n = 0;
  for (const char* mode : modes) {
    fx::Saver s = MakeSoundSaver("mode" + std::to_string(n++), true, kOff);
    SetMixer(Mixer());
    std::string m = mode;
    fx::ParentWindow host;
    e2e::Process p;
    if (m == "settings") {
      p = fx::StartSaver(s, "/c:0");
      HWND dlg = fx::WaitSettingsDialog(s, p);
      E2E_REQUIRE(dlg);
      // Nothing is switched while the dialog is open; the rule runs after it.
      E2E_EQ(MixerLog(), "");
      e2e::PressButton(dlg, IDOK);
    } else if (m == "password") {
      p = fx::StartSaver(s, "/a:0");
    } else {
      if (m == "preview") {
        char arg[32];
        snprintf(arg, sizeof arg, "/p %lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(host.hwnd())));
        p = fx::StartSaver(s, arg);
      } else {
        p = fx::StartSaver(s, "/s");
      }
      E2E_CHECK(e2e::WaitFor([] { return MuteState() == "1,1"; }, 20000)) << mode << ": not muted while running";
      E2E_CHECK(p.Running()) << mode;
      HWND w = nullptr;
      e2e::WaitFor([&] {
        w = m == "preview" ? GetWindow(host.hwnd(), GW_CHILD) : nullptr;
        if (!w) {
          std::vector<HWND> tops = e2e::TopWindows(p.Id());
          if (!tops.empty()) w = tops[0];
        }
        return w != nullptr;
      }, 10000);
      E2E_REQUIRE(w) << mode << ": no saver window";
      // A preview ends when its window closes, the full-screen saver on a key.
      if (m == "preview")
        PostMessageA(w, WM_CLOSE, 0, 0);
      else
        e2e::PostKey(w, VK_ESCAPE);
    }
    E2E_REQUIRE(p.Wait(20000)) << mode << ": the engine did not end";
    E2E_EQ(MixerLog(), "get(0,0) set(1,1) get(1,1) set(0,0) ") << mode;
    E2E_EQ(MuteState(), "0,0") << mode;
  }
}

}  // namespace

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
