// The settings dialog under Wine: what it shows, the sound choice it stores,
// and the hand-off to the display control panel.
#include <stdio.h>

#include "e2e.h"
#include "saver_fixture.h"
#include "settings_config.h"
#include "settings_ids.h"

namespace {

const char kDescription[] = "A calm night over the lake.\r\nThe moon rises slowly.\r\nPress a key to wake up.";

LONG StyleOf(HWND w) { return GetWindowLongA(w, GWL_STYLE); }

void EndWith(HWND dlg, int id, e2e::Process& p) {
  e2e::PressButton(dlg, id);
  E2E_REQUIRE(p.Wait(15000)) << "the engine did not end";
}

E2E_TEST(DialogShowsTheSaverAsTheTemplateDescribes) {
  fx::DataFile d;
  d.name = "Fish & Chips";
  d.description = kDescription;
  fx::Saver s = fx::MakeSaver("show", "Fish & Chips", &d);
  e2e::Process p = fx::StartSaver(s, "/c");
  HWND dlg = fx::WaitSettingsDialog(s, p);
  E2E_REQUIRE(dlg) << "no dialog captioned \"Fish & Chips Screen Saver\"";

  // No system menu, so no close box.
  LONG style = StyleOf(dlg);
  E2E_CHECK(!(style & WS_SYSMENU)) << std::hex << style;
  E2E_CHECK(style & WS_CAPTION);
  E2E_CHECK(style & DS_MODALFRAME);

  // The name is shown literally (no "&" prefix processing).
  E2E_EQ(e2e::ItemText(dlg, IDC_SAVER_NAME), "Fish & Chips");
  E2E_CHECK(StyleOf(e2e::Item(dlg, IDC_SAVER_NAME)) & SS_NOPREFIX);
  // The description keeps its CR LF lines in a centred, read-only edit.
  HWND edit = e2e::Item(dlg, IDC_DESCRIPTION);
  E2E_EQ(e2e::ItemText(dlg, IDC_DESCRIPTION), kDescription);
  E2E_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
  LONG es = StyleOf(edit);
  E2E_CHECK((es & (ES_MULTILINE | ES_READONLY | ES_CENTER | WS_VSCROLL)) ==
            (ES_MULTILINE | ES_READONLY | ES_CENTER | WS_VSCROLL)) << std::hex << es;
  // Without the has-sound flag the checkbox stays hidden.
  E2E_CHECK(!e2e::IsVisible(e2e::Item(dlg, IDC_ENABLE_SOUND)));
  // The product link shows the build's link text, whatever the data file says.
  E2E_EQ(e2e::ItemText(dlg, IDC_LINK), MVLF_PRODUCT_LINK_TEXT);
  E2E_CHECK(e2e::IsVisible(e2e::Item(dlg, IDC_LINK)));

  // Controls in template order, at the template's places.
  struct Ctl { int id; int x, y, w, h; const char* text; };
  const Ctl ctls[] = {
      {IDOK, 29, 169, 61, 14, "OK"},
      {IDCANCEL, 99, 169, 66, 14, "Cancel"},
      {IDC_WARRANTY, 173, 169, 62, 14, "&Warranty"},
      {0xFFFF, 29, 191, 207, 19, nullptr},
      {0xFFFF, 226, 204, 35, 8, "8.00"},
      {IDC_SAVER_NAME, 11, 20, 233, 8, nullptr},
      {0xFFFF, 29, 14, -1, -1, nullptr},  // icons take their image's size
      {0xFFFF, 213, 14, -1, -1, nullptr},
      {IDC_DESCRIPTION, 15, 36, 233, 81, nullptr},
      {IDC_ENABLE_SOUND, 98, 122, 68, 10, "&Enable Sound"},
      {IDC_TROUBLESHOOTING, 173, 149, 62, 14, "&Troubleshooting"},
      {IDC_LINK, 0, 136, 263, 10, nullptr},
      {IDC_HOW_TO_MAKE, 29, 149, 136, 14, "&How to Make Your Own Screen Saver"},
  };
  fx::DialogUnits units = fx::UnitsOf(dlg, 263, 214);
  E2E_REQUIRE(units.ok) << "the client area is not 263 x 214 dialog units";
  HWND c = GetWindow(dlg, GW_CHILD);
  for (const Ctl& want : ctls) {
    E2E_REQUIRE(c) << "fewer controls than the template has";
    E2E_EQ(GetDlgCtrlID(c) & 0xFFFF, want.id);
    RECT got = fx::ChildClientRect(dlg, c);
    RECT exp = units.ToPixels(want.x, want.y, want.w < 0 ? 0 : want.w, want.h < 0 ? 0 : want.h);
    E2E_CHECK(got.left == exp.left && got.top == exp.top) << "control " << want.id << " at " << got.left << ","
                                                          << got.top << " not " << exp.left << "," << exp.top;
    if (want.w >= 0) {
      E2E_CHECK(got.right == exp.right && got.bottom == exp.bottom)
          << "control " << want.id << " size " << got.right - got.left << "x" << got.bottom - got.top;
    }
    if (want.text) {
      E2E_EQ(e2e::Text(c), want.text);
    }
    c = GetWindow(c, GW_HWNDNEXT);
  }
  E2E_CHECK(c == nullptr) << "more controls than the template has";

  // The credit notice takes two lines, the version is the engine's.
  HWND credit = GetWindow(e2e::Item(dlg, IDCANCEL), GW_HWNDNEXT);
  credit = GetWindow(credit, GW_HWNDNEXT);
  E2E_CHECK(e2e::Text(credit).find("Moonvale") != std::string::npos) << e2e::Text(credit);

  fx::Screenshot(dlg, "settings_dialog_no_sound");
  EndWith(dlg, IDCANCEL, p);
}

// The sound choice: shown only for a movie with sound, read from and stored
// to "Sound" (REG_DWORD) under the saver's key.
E2E_TEST(SoundChoiceIsReadAndStored) {
  enum Stored { kNone, kZero, kOne, kSeven };
  enum Act { kOk, kToggleOk, kCancel, kEscape };
  struct Case {
    const char* what;
    bool hasSound;
    Stored stored;
    Act act;
    bool visible, checked;
    Stored after;
  };
  const Case cases[] = {
      {"no sound flag: nothing written", false, kNone, kOk, false, false, kNone},
      {"no sound flag: stored value untouched", false, kSeven, kOk, false, false, kSeven},
      {"no value: checked, OK stores 1", true, kNone, kOk, true, true, kOne},
      {"stored 0: unchecked, OK stores 0", true, kZero, kOk, true, false, kZero},
      {"stored 1 switched off", true, kOne, kToggleOk, true, true, kZero},
      {"stored 0 switched on", true, kZero, kToggleOk, true, false, kOne},
      {"Cancel writes nothing", true, kNone, kCancel, true, true, kNone},
      {"Cancel after a change writes nothing", true, kZero, kCancel, true, false, kZero},
      {"Esc writes nothing", true, kNone, kEscape, true, true, kNone},
  };
  int n = 0;
  for (const Case& c : cases) {
    fx::DataFile d;
    d.name = "Night Lake";
    d.hasSound = c.hasSound;
    fx::Saver s = fx::MakeSaver("sound" + std::to_string(n++), "Night Lake", &d);
    if (c.stored != kNone)
      e2e::WriteRegDword(HKEY_CURRENT_USER, s.Key(), kSoundValue, c.stored == kZero ? 0 : c.stored == kOne ? 1 : 7);
    e2e::Process p = fx::StartSaver(s, "/c:0");
    HWND dlg = fx::WaitSettingsDialog(s, p);
    E2E_REQUIRE(dlg) << c.what;
    HWND box = e2e::Item(dlg, IDC_ENABLE_SOUND);
    E2E_EQ(e2e::IsVisible(box), c.visible) << c.what;
    E2E_EQ(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED, c.checked) << c.what;
    if (c.act == kToggleOk || c.act == kCancel) {
      SendMessageA(box, BM_CLICK, 0, 0);
      E2E_EQ(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED, !c.checked) << c.what;
    }
    if (c.act == kEscape) {
      e2e::SendKeys(dlg, {VK_ESCAPE});
      E2E_CHECK(p.Wait(15000)) << c.what << ": Esc did not close the dialog";
    } else {
      EndWith(dlg, c.act == kCancel ? IDCANCEL : IDOK, p);
    }
    e2e::RegValue v = e2e::ReadReg(HKEY_CURRENT_USER, s.Key(), kSoundValue);
    if (c.after == kNone) {
      E2E_CHECK(!v.found) << c.what;
      if (c.stored == kNone) {
        E2E_CHECK(!e2e::RegKeyExists(HKEY_CURRENT_USER, s.Key())) << c.what;
      }
    } else {
      E2E_CHECK(v.found) << c.what;
      E2E_EQ(e2e::RegTypeName(v.type), std::string("REG_DWORD")) << c.what;
      E2E_EQ(v.AsDword(), c.after == kZero ? 0u : c.after == kOne ? 1u : 7u) << c.what;
    }
  }
}

// The control panel follows OK only when no parent was named at all.
E2E_TEST(ControlPanelFollowsOkOnlyWithoutParent) {
  fx::DataFile d;
  d.name = "Harbour Lights";
  d.hasSound = true;
  fx::Saver s = fx::MakeSaver("panel", "Harbour Lights", &d);
  // control.exe is looked up beside the program first: the recorder stands in.
  const std::string control = s.folder + "\\control.exe";
  fx::PlaceRecorder(control);
  fx::ParentWindow owner;
  E2E_REQUIRE(owner.hwnd());
  char ownerArg[32];
  snprintf(ownerArg, sizeof ownerArg, "/c:%lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(owner.hwnd())));

  struct Case { const char* args; int button; bool panel; };  // button: IDOK, IDCANCEL or the Esc key
  const Case cases[] = {
      {ownerArg, IDOK, false},
      {"/c:0", IDOK, false},
      {"/c", IDOK, false},
      {"", IDCANCEL, false},
      {"", VK_ESCAPE, false},
      {"", IDOK, true},
  };
  for (const Case& c : cases) {
    e2e::Process p = fx::StartSaver(s, c.args);
    HWND dlg = fx::WaitSettingsDialog(s, p);
    E2E_REQUIRE(dlg) << "args \"" << c.args << "\"";
    if (c.args == ownerArg) {
      E2E_CHECK(GetWindow(dlg, GW_OWNER) == owner.hwnd()) << "not owned by the named window";
    }
    if (c.button == VK_ESCAPE) {
      e2e::SendKeys(dlg, {VK_ESCAPE});
      E2E_REQUIRE(p.Wait(15000)) << "Esc did not close the dialog";
    } else {
      EndWith(dlg, c.button, p);
    }
    E2E_CHECK(fx::WaitNoProcess("control.exe", 15000));
    std::vector<std::string> lines = fx::RecorderLines(control);
    if (!c.panel) {
      E2E_CHECK(lines.empty()) << "args \"" << c.args << "\" started: " << (lines.empty() ? "" : lines[0]);
    } else {
      E2E_REQUIRE_EQ(lines.size(), 1u);
      E2E_EQ(lines[0], "show=1 control.exe desk.cpl,@0,1");
    }
    // OK stores the choice whether or not the panel follows.
    e2e::RegValue v = e2e::ReadReg(HKEY_CURRENT_USER, s.Key(), kSoundValue);
    if (c.button == IDOK) {
      E2E_CHECK(v.found && v.AsDword() == 1u) << "args \"" << c.args << "\"";
    } else {
      E2E_CHECK(!v.found) << "args \"" << c.args << "\": written on leaving without OK";
    }
    e2e::DeleteRegTree(HKEY_CURRENT_USER, s.Key());
  }
}

// Nothing is shown, written or started when the data file is missing.
E2E_TEST(NoDataFileShowsNothing) {
  fx::Saver s = fx::MakeSaver("nodata", "Empty Shelf", nullptr);
  const std::string control = s.folder + "\\control.exe";
  fx::PlaceRecorder(control);
  e2e::Process p = fx::StartSaver(s, "");
  E2E_CHECK(p.Wait(15000)) << "the engine did not end";
  E2E_CHECK(fx::WaitNoProcess("control.exe", 15000));
  E2E_CHECK(fx::RecorderLines(control).empty());
  E2E_CHECK(!e2e::RegKeyExists(HKEY_CURRENT_USER, s.Key()));
}

// A saver name whose key path would reach 256 characters is refused: no
// value is read or written (the dialog itself still works).
E2E_TEST(SaverNameTooLongForTheKeyIsRefused) {
  const std::string prefix = std::string(kSettingsRoot) + "\\";
  for (size_t len : {255 - prefix.size(), 256 - prefix.size()}) {
    fx::DataFile d;
    d.name = std::string(len, 'N');
    d.hasSound = true;
    fx::Saver s = fx::MakeSaver("long" + std::to_string(len), "Long", &d);
    bool fits = prefix.size() + len < 256;
    e2e::Process p = fx::StartSaver(s, "/c:0");
    HWND dlg = fx::WaitSettingsDialog(s, p);
    E2E_REQUIRE(dlg) << "name of " << len;
    EndWith(dlg, IDOK, p);
    e2e::RegValue v = e2e::ReadReg(HKEY_CURRENT_USER, s.Key(), kSoundValue);
    E2E_EQ(v.found, fits) << "key path of " << prefix.size() + len << " characters";
    if (fits) {
      E2E_EQ(v.AsDword(), 1u);
    }
    e2e::DeleteRegTree(HKEY_CURRENT_USER, s.Key());
  }
}

}  // namespace

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
