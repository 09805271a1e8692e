// The other command-line modes: unknown letters and the password change.
#include "e2e.h"
#include "saver_fixture.h"

E2E_TEST(UnknownModeEndsWithoutAWindow) {
  saver::Installed in = saver::Install("Mode Saver", saver::Options(), saver::MovieHeader(640, 480));
  for (const char* args : {"/x", "-q", "/"}) {
    e2e::Process p = e2e::Start(in.engine, args);
    E2E_CHECK(p.Wait(5000)) << args;
    E2E_CHECK(e2e::TopWindows(p.Id()).empty()) << args;
  }
}

E2E_TEST(PasswordModeCallsThePasswordChangeAndEnds) {
  saver::Installed in = saver::Install("Mode Saver", saver::Options(), saver::MovieHeader(640, 480));
  // The stand-in MPR.DLL, loaded by the engine in place of Wine's own.
  std::string system = e2e::WindowsDir() + "\\system32\\mpr.dll";
  E2E_REQUIRE(e2e::CopyFileTo(e2e::BinFile("tests/standins/password/mpr.dll"), system));
  E2E_REQUIRE(e2e::WriteRegSz(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Mode Saver.scr\\DllOverrides",
                              "mpr", "native"));
  const std::string key = "Software\\Moonvale Tests\\Mpr";
  e2e::DeleteRegTree(HKEY_CURRENT_USER, key);
  e2e::Process p = e2e::Start(in.engine, "/a 1234");
  E2E_CHECK(p.Wait(5000));
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Calls").AsDword(), 1u);
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Provider").AsString(), "SCRSAVE");
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Window").AsDword(), 1234u);
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Flags").AsDword(), 0u);
  E2E_EQ(e2e::ReadReg(HKEY_CURRENT_USER, key, "Reserved").AsDword(), 0u);
  E2E_CHECK(e2e::TopWindows(p.Id()).empty());
}

E2E_TEST(EngineCarriesItsResources) {
  std::string engine = e2e::OutFile("MVLFENG.scr");
  HMODULE m = LoadLibraryExA(engine.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  E2E_REQUIRE(m);
  E2E_CHECK(FindResourceA(m, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) << "no manifest";
  E2E_CHECK(FindResourceA(m, MAKEINTRESOURCEA(128), RT_GROUP_ICON)) << "no icon 128";
  // Cursor 130: one 32 x 32 monochrome image, hot spot 0, 0, every pixel transparent.
  HRSRC group = FindResourceA(m, MAKEINTRESOURCEA(130), RT_GROUP_CURSOR);
  E2E_REQUIRE(group) << "no cursor 130";
  const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(m, group)));
  E2E_REQUIRE_EQ(*reinterpret_cast<const WORD*>(dir + 4), 1);
  WORD imageId = *reinterpret_cast<const WORD*>(dir + 6 + 12);
  HRSRC image = FindResourceA(m, MAKEINTRESOURCEA(imageId), RT_CURSOR);
  E2E_REQUIRE(image);
  const BYTE* cur = static_cast<const BYTE*>(LockResource(LoadResource(m, image)));
  const WORD* hot = reinterpret_cast<const WORD*>(cur);
  const BITMAPINFOHEADER* bi = reinterpret_cast<const BITMAPINFOHEADER*>(cur + 4);
  E2E_EQ(hot[0], 0);
  E2E_EQ(hot[1], 0);
  E2E_EQ(bi->biWidth, 32);
  E2E_EQ(bi->biHeight, 64);
  E2E_EQ(bi->biBitCount, 1);
  const BYTE* xorMask = cur + 4 + bi->biSize + 2 * sizeof(RGBQUAD);
  const BYTE* andMask = xorMask + 128;
  bool transparent = true;
  for (int i = 0; i < 128; ++i) transparent = transparent && xorMask[i] == 0 && andMask[i] == 0xFF;
  E2E_CHECK(transparent) << "cursor 130 has visible pixels";
  FreeLibrary(m);

  DWORD unused = 0, size = GetFileVersionInfoSizeA(engine.c_str(), &unused);
  E2E_REQUIRE(size > 0) << "no version resource";
  std::string data(size, '\0');
  E2E_REQUIRE(GetFileVersionInfoA(engine.c_str(), 0, size, &data[0]));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  E2E_REQUIRE(VerQueryValueA(&data[0], "\\", reinterpret_cast<void**>(&fixed), &len) && fixed);
  E2E_EQ(HIWORD(fixed->dwFileVersionMS), 8);
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
