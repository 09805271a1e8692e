// The three support dialogs under Wine, opened from the settings dialog:
// their texts and links, the warranty text as stored, Esc closing each, and
// screenshots of all four dialogs.
#include <string.h>

#include "e2e.h"
#include "saver_fixture.h"
#include "settings_config.h"
#include "settings_ids.h"

namespace {

const COLORREF kBlue = RGB(0, 0, 255), kPurple = RGB(128, 0, 128);

RECT ScreenRect(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r;
}

// WM_GETTEXT (GetWindowText does not ask windows of other processes).
std::string WholeText(HWND w) {
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000, &n)) return std::string();
  std::string s(n + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(&s[0]), SMTO_NORMAL, 10000, &got))
    return std::string();
  s.resize(got <= n ? got : n);
  return s;
}

// The window that has the keyboard focus in w's thread.
HWND FocusOf(HWND w) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndFocus : nullptr;
}

// All texts of a dialog's children, in order.
std::vector<std::string> ChildTexts(HWND dlg) {
  std::vector<std::string> texts;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) texts.push_back(WholeText(c));
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& t) {
  for (const std::string& s : texts)
    if (s == t) return true;
  return false;
}

struct Settings {
  fx::Saver saver;
  e2e::Process process;
  HWND dlg = nullptr;
  explicit Settings(const char* tag) {
    fx::DataFile d;
    d.name = "Blue Harbour";
    d.hasSound = true;
    d.description = "Boats at anchor in a quiet harbour.\r\nThe tide comes in at dusk.";
    saver = fx::MakeSaver(tag, "Blue Harbour", &d);
    process = fx::StartSaver(saver, "/c:0");
    dlg = fx::WaitSettingsDialog(saver, process);
    E2E_REQUIRE(dlg);
  }
  ~Settings() {
    if (IsWindow(dlg)) e2e::PressButton(dlg, IDCANCEL);
    process.Wait(15000);
  }
  // Opens the support dialog behind button id and waits for it.
  HWND Open(int id, const char* caption) {
    e2e::PressButton(dlg, id);
    HWND w = fx::WaitDialog(caption, process);
    E2E_REQUIRE(w) << "no \"" << caption << "\" dialog";
    return w;
  }
  void CloseWithEscape(HWND w) {
    e2e::SendKeys(w, {VK_ESCAPE});
    E2E_CHECK(e2e::WaitGone(w, 5000)) << "Esc did not close " << e2e::Text(w);
    E2E_CHECK(IsWindow(dlg)) << "the settings dialog closed too";
  }
};

E2E_TEST(SettingsDialogWithSoundScreenshot) {
  Settings s("shot");
  E2E_CHECK(e2e::IsVisible(e2e::Item(s.dlg, IDC_ENABLE_SOUND)));
  E2E_CHECK(fx::Screenshot(s.dlg, "settings_dialog"));
}

E2E_TEST(TroubleshootingLinksToTheFlashPlayer) {
  e2e::MakeDirs("C:\\rec");
  const std::string browser = "C:\\rec\\browser.exe";
  fx::PlaceRecorder(browser);
  e2e::DeleteRegTree(HKEY_CLASSES_ROOT, "https");
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CLASSES_ROOT, "https\\shell\\open\\command", nullptr,
                              "\"" + browser + "\" \"%1\""));
  Settings s("trouble");
  HWND t = s.Open(IDC_TROUBLESHOOTING, "Troubleshooting");
  E2E_CHECK(GetWindowLongA(t, GWL_STYLE) & WS_SYSMENU);
  std::vector<std::string> texts = ChildTexts(t);
  for (const char* want : {"This screen saver requires you to have the", "Macromedia Flash       Player", "TM",
                           "on your system. The link below will allow you to download the latest version.",
                           "OK", "Macromedia Flash is a trademark of Macromedia, Inc."})
    E2E_CHECK(Contains(texts, want)) << "missing \"" << want << "\"";
  HWND link = e2e::Item(t, IDC_LINK);
  E2E_EQ(WholeText(link), MVLF_FLASH_PLAYER_URL);
  E2E_CHECK(e2e::WaitFor([&] { return fx::LongestRun(ScreenRect(link), kBlue) > 40; }, 5000)) << "no underlined link";
  E2E_CHECK(fx::Screenshot(t, "troubleshooting_dialog"));

  RECT r = ScreenRect(link);
  e2e::ClickMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  E2E_CHECK(e2e::WaitFor([&] { return !fx::RecorderLines(browser).empty(); }, 15000));
  std::vector<std::string> lines = fx::RecorderLines(browser);
  if (!lines.empty()) {
    E2E_CHECK(lines[0].find(MVLF_FLASH_PLAYER_URL) != std::string::npos) << lines[0];
  }
  E2E_CHECK(e2e::WaitFor([&] { return fx::CountPixels(ScreenRect(link), kPurple) > 0; }, 5000));
  s.CloseWithEscape(t);

  // A reopened dialog starts unvisited.
  t = s.Open(IDC_TROUBLESHOOTING, "Troubleshooting");
  link = e2e::Item(t, IDC_LINK);
  E2E_CHECK(e2e::WaitFor([&] { return fx::CountPixels(ScreenRect(link), kBlue) > 0; }, 5000));
  E2E_CHECK(fx::CountPixels(ScreenRect(link), kPurple) == 0);
  s.CloseWithEscape(t);
}

E2E_TEST(WarrantyShowsTheStoredTextReadOnly) {
  // The text as stored in the engine's "TEXT" resource 100.
  HMODULE engine = LoadLibraryExA(e2e::OutFile("MVLFENG.scr").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  E2E_REQUIRE(engine);
  HRSRC res = FindResourceA(engine, MAKEINTRESOURCEA(IDR_WARRANTY_TEXT), "TEXT");
  E2E_REQUIRE(res);
  std::string stored(static_cast<const char*>(LockResource(LoadResource(engine, res))), SizeofResource(engine, res));
  FreeLibrary(engine);
  E2E_CHECK(stored.find("\r\n") != std::string::npos);
  E2E_CHECK(stored.find('\0') == std::string::npos);

  Settings s("warranty");
  HWND w = s.Open(IDC_WARRANTY, "Warranty");
  E2E_CHECK(GetWindowLongA(w, GWL_STYLE) & WS_SYSMENU);
  HWND edit = e2e::Item(w, IDC_WARRANTY_TEXT);
  E2E_EQ(WholeText(edit), stored);
  LONG es = GetWindowLongA(edit, GWL_STYLE);
  E2E_CHECK((es & (ES_MULTILINE | ES_READONLY | WS_VSCROLL)) == (ES_MULTILINE | ES_READONLY | WS_VSCROLL));
  E2E_CHECK(fx::Screenshot(w, "warranty_dialog"));

  // Longer than the box: it scrolls.
  E2E_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessageA(edit, WM_VSCROLL, SB_PAGEDOWN, 0);
  E2E_CHECK(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0) > 0) << "the text does not scroll";
  // Typing into the focused box changes nothing. Input is asynchronous: the
  // caret sent to the end by Ctrl+End, the last key, shows that all arrived.
  RECT er = ScreenRect(edit);
  e2e::ClickMouse(er.left + 20, er.top + 20);
  E2E_REQUIRE(e2e::WaitFor([&] { return FocusOf(edit) == edit; }, 5000)) << "the text box took no focus";
  e2e::PostChar(edit, 'Y');
  e2e::SendKeys(edit, {'X', VK_BACK, VK_DELETE});
  e2e::SendKeyCombo(edit, VK_CONTROL, VK_END);
  const DWORD end = static_cast<DWORD>(stored.size());
  E2E_CHECK(e2e::WaitFor([&] { return SendMessageA(edit, EM_GETSEL, 0, 0) == static_cast<LRESULT>(MAKELONG(end, end)); },
                         5000));
  SendMessageA(edit, WM_PASTE, 0, 0);
  SendMessageA(edit, WM_CUT, 0, 0);
  E2E_EQ(WholeText(edit), stored);

  // Enter in the box is the default button: OK closes the warranty only.
  e2e::SendKeys(edit, {VK_RETURN});
  E2E_CHECK(e2e::WaitGone(w, 5000)) << "Enter did not close the warranty";
  E2E_CHECK(IsWindow(s.dlg)) << "the settings dialog closed too";
}

E2E_TEST(OrderInfoLinksToTheProduct) {
  Settings s("order");
  HWND o = s.Open(IDC_HOW_TO_MAKE, "Moonvale Ordering Info");
  E2E_CHECK(GetWindowLongA(o, GWL_STYLE) & WS_SYSMENU);
  std::vector<std::string> texts = ChildTexts(o);
  for (const char* want : {"Come to", "for pricing and more information.", "OK"})
    E2E_CHECK(Contains(texts, want)) << "missing \"" << want << "\"";
  HWND link = e2e::Item(o, IDC_LINK);
  E2E_EQ(WholeText(link), MVLF_PRODUCT_LINK_TEXT);
  E2E_CHECK(e2e::WaitFor([&] { return fx::CountPixels(ScreenRect(link), kBlue) > 0; }, 5000));
  E2E_CHECK(fx::Screenshot(o, "order_info_dialog"));
  s.CloseWithEscape(o);
}

// The banner's plain text is not in the program; only its scrambled form is.
E2E_TEST(BannerIsStoredScrambled) {
  std::string engine;
  E2E_REQUIRE(e2e::ReadFileBytes(e2e::OutFile("MVLFENG.scr"), &engine));
  E2E_CHECK(engine.find(MVLF_BANNER_TEXT) == std::string::npos);
}

}  // namespace

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
