// Full-screen mode with the stand-in movie control: layout, property puts,
// black outside the movie, and the problem messages.
#include "e2e.h"
#include "saver_fixture.h"

namespace {

bool IsBlack(COLORREF c) { return GetRValue(c) < 8 && GetGValue(c) < 8 && GetBValue(c) < 8; }

}  // namespace

E2E_TEST(ShippedDataFileLaysOutAndStartsTheMovie) {
  saver::UseStandInControl();
  saver::Installed in = saver::Install("Night Sky", saver::Options(), saver::MovieHeader(640, 480));
  e2e::Process p = e2e::Start(in.engine, "/s");
  HWND w = saver::FindSaverWindow(p.Id(), 10000);
  E2E_REQUIRE(w) << e2e::DescribeScreen();
  HWND ctrl = saver::WaitControl(w, 10000);
  E2E_REQUIRE(ctrl) << e2e::Describe(w);
  RECT r = e2e::WindowRect(ctrl);
  E2E_EQ(r.left, 58);
  E2E_EQ(r.top, 4);
  E2E_EQ(r.right, 966);
  E2E_EQ(r.bottom, 764);
  E2E_CHECK(e2e::WaitFor([] { return saver::LogLines("put ").size() >= 3; }, 5000));
  std::vector<std::string> puts = saver::LogLines("put ");
  E2E_REQUIRE_EQ(puts.size(), 3u);
  E2E_EQ(puts[0], "put 102 bstr " + in.ShortFolder() + "FILE0000.SWF");
  E2E_EQ(puts[1], "put 120 i4 2");
  E2E_EQ(puts[2], "put 106 bool -1");
  e2e::SaveScreenshot("engine_fullscreen");
  // Black around the movie, the control's colour inside.
  E2E_CHECK(IsBlack(e2e::ScreenPixel(10, 10)));
  E2E_CHECK(IsBlack(e2e::ScreenPixel(57, 400)));
  E2E_CHECK(IsBlack(e2e::ScreenPixel(966, 400)));
  E2E_CHECK(IsBlack(e2e::ScreenPixel(512, 2)));
  E2E_CHECK(IsBlack(e2e::ScreenPixel(512, 765)));
  E2E_CHECK(IsBlack(e2e::ScreenPixel(1020, 760)));
  E2E_EQ(e2e::ScreenPixel(512, 384), RGB(0, 160, 80));
  E2E_EQ(e2e::ScreenPixel(58, 4), RGB(0, 160, 80));
  E2E_EQ(e2e::ScreenPixel(965, 763), RGB(0, 160, 80));
  e2e::PostKey(w, 'Q');
  E2E_CHECK(p.Wait(5000));
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
