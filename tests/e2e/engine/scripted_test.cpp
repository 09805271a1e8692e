// Saver-like movies whose pictures their scripts make, played by the
// engine's built-in player full screen (no movie control registered): a
// starfield of attached clips moved in onEnterFrame, a clock drawn with the
// drawing API from Date, and a drawing-API rosette over a gradient. The
// movies (800 x 600) are written at build time by mvlf-swfgen --scripted.
#include <cmath>

#include "e2e.h"
#include "saver_fixture.h"

namespace {

void NoMovieControl() {
  e2e::DeleteRegTree(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}");
}

struct Screen {
  RECT r;
  double k;
  // The screen's pixel at the movie's (x, y).
  COLORREF At(double x, double y) const {
    return e2e::ScreenPixel(r.left + static_cast<int>(x * k), r.top + static_cast<int>(y * k));
  }
};

// Starts the movie full screen, the whole screen its rectangle.
saver::Running Start(const char* name, const char* file, Screen* screen) {
  NoMovieControl();
  saver::Options o;
  o.sizePercent = 100;
  o.movieWidth = 800;
  o.movieHeight = 600;
  saver::Installed in = saver::Install(name, o, saver::BuiltMovie(file));
  saver::Running s = saver::StartFullScreen(in);
  E2E_EQ(e2e::ClassOf(s.control), saver::kBuiltInPlayerClass);
  screen->r = e2e::WindowRect(s.control);
  screen->k = (screen->r.right - screen->r.left) / 800.0;
  return s;
}

bool Bright(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; }
// Near a colour, for the edges the scaling smooths.
bool Like(COLORREF c, int r, int g, int b, int tolerance = 40) {
  return std::abs(GetRValue(c) - r) <= tolerance && std::abs(GetGValue(c) - g) <= tolerance &&
         std::abs(GetBValue(c) - b) <= tolerance;
}

size_t CountBright(const std::vector<COLORREF>& px) {
  size_t n = 0;
  for (COLORREF p : px) n += Bright(p);
  return n;
}

void Pause(DWORD ms) { e2e::WaitFor([] { return false; }, ms); }

// How many pixels differ between two pictures (only in brightness, when set).
size_t Differ(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, bool brightness) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += brightness ? Bright(a[i]) != Bright(b[i]) : a[i] != b[i];
  return n;
}

// Keeps the screen for the record, then ends the saver with a key.
void End(saver::Running& s, const char* screenshot) {
  e2e::SaveScreenshot(screenshot);
  s.Key(s.control, 'A');
  E2E_CHECK(s.Ends());
}

}  // namespace

// Sixty 4-pixel stars at random places on a near-black sky, each moving right.
E2E_TEST(AStarfieldOfAttachedClipsMovesOnEnterFrame) {
  Screen sc;
  saver::Running s = Start("Starfield", "starfield.swf", &sc);
  std::vector<COLORREF> first;
  E2E_CHECK(e2e::WaitFor([&] {
    first = e2e::ScreenPixels(sc.r);
    return CountBright(first) > 400;
  }, 5000)) << CountBright(first) << " bright pixels";
  // Stars cover a few per cent of the sky at most; the rest is its colour.
  E2E_CHECK(CountBright(first) < first.size() / 20) << CountBright(first);
  size_t sky = 0;
  for (COLORREF p : first) sky += Like(p, 0, 0, 0x10, 4);
  E2E_CHECK(sky > first.size() * 9 / 10) << sky << " of " << first.size();
  Pause(1000);
  std::vector<COLORREF> later = e2e::ScreenPixels(sc.r);
  size_t changed = Differ(first, later, true);
  E2E_CHECK(changed > 200) << changed << " star pixels changed in a second";
  E2E_CHECK(CountBright(later) > 400) << CountBright(later);
  End(s, "engine_scripted_starfield");
}

// A dial of radius 240 round (400, 300): its face shows just inside the rim
// (no hand reaches there), the minute hand (yellow, 0.75 of the radius)
// points where the system clock says, and the second hand moves.
E2E_TEST(AClockDrawnFromDateShowsTheTime) {
  Screen sc;
  saver::Running s = Start("Clock", "clock.swf", &sc);
  const double kPi = 3.14159265358979323846, r = 240;
  auto onDial = [&](double degrees, double radius) {
    double a = degrees * kPi / 180;
    return sc.At(400 + std::sin(a) * radius, 300 - std::cos(a) * radius);
  };
  E2E_CHECK(e2e::WaitFor([&] { return Like(onDial(45, r * 0.92), 0x20, 0x30, 0x60, 6); }, 5000))
      << std::hex << onDial(45, r * 0.92);
  E2E_CHECK(Like(onDial(225, r * 0.92), 0x20, 0x30, 0x60, 6)) << std::hex << onDial(225, r * 0.92);
  E2E_CHECK(Like(sc.At(20, 20), 0, 0, 0, 4));  // outside the dial
  // Date's minutes and seconds are the system clock's.
  bool found = false;
  COLORREF seen = 0;
  for (int tries = 0; tries < 3 && !found; ++tries) {
    SYSTEMTIME t;
    GetSystemTime(&t);
    seen = onDial((t.wMinute + t.wSecond / 60.0) * 6, r * 0.6);
    // Yellow, or the red second hand passing over it.
    found = Like(seen, 0xFF, 0xFF, 0, 60) || Like(seen, 0xFF, 0, 0, 60);
    if (!found) Pause(300);
  }
  E2E_CHECK(found) << "at 0.6 of the radius along the minute: " << std::hex << seen;
  std::vector<COLORREF> first = e2e::ScreenPixels(sc.r);
  Pause(2100);
  size_t changed = Differ(first, e2e::ScreenPixels(sc.r), false);
  E2E_CHECK(changed > 20) << changed << " pixels changed in two seconds";
  End(s, "engine_scripted_clock");
}

// Twelve petals of radius 270 round (400, 300), gold at 0, 60, ... degrees
// (0 pointing right, y down) and sky blue between; a red hub of radius
// 40.5 ringed in white; navy to maroon behind.
E2E_TEST(ADrawingApiPatternShowsAtItsPlaces) {
  Screen sc;
  saver::Running s = Start("Pattern", "pattern.swf", &sc);
  E2E_CHECK(e2e::WaitFor([&] { return Like(sc.At(400, 300), 0xFF, 0, 0, 8); }, 5000)) << std::hex << sc.At(400, 300);
  const double kPi = 3.14159265358979323846;
  auto polar = [&](double degrees, double radius) {
    double a = degrees * kPi / 180;
    return sc.At(400 + std::cos(a) * radius, 300 + std::sin(a) * radius);
  };
  struct Spot {
    const char* what;
    COLORREF got;
    int r, g, b, tolerance;
  };
  const Spot spots[] = {
      {"gold petal at 0 degrees", polar(0, 180), 0xFF, 0xCC, 0, 8},
      {"gold petal at 120 degrees", polar(120, 200), 0xFF, 0xCC, 0, 8},
      {"blue petal at 90 degrees", polar(90, 180), 0, 0xCC, 0xFF, 8},
      {"blue petal at 330 degrees", polar(330, 150), 0, 0xCC, 0xFF, 8},
      {"white ring round the hub", polar(180, 40.5), 0xFF, 0xFF, 0xFF, 24},
      {"gradient at the left", sc.At(8, 300), 0x01, 0, 0x7E, 8},
      {"gradient at the right", sc.At(792, 300), 0x7E, 0, 0x01, 8},
      {"gradient between petals", polar(15, 200), 0x5F, 0, 0x21, 12},
  };
  for (const Spot& p : spots)
    E2E_CHECK(Like(p.got, p.r, p.g, p.b, p.tolerance)) << p.what << ": " << std::hex << p.got;
  End(s, "engine_scripted_pattern");
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
