// The built-in player's sound under Wine, against the stand-in winmm's wave
// device: a movie with stream and event sound opens the wave output full
// screen and in the preview and feeds it what it mixes; where the saver's
// sound rule silences it (the movie has sound, "Sound" is 0) the output is
// never opened; with no device the movie plays on silently. mvlf-play.exe
// decodes an MP3 stream through the system's codec. Sound that a script
// starts through a Sound object, and a sprite's own stream and event sound,
// reach the device too. The movies are written at build time by mvlf-swfgen.
#include "e2e.h"
#include "record.h"
#include "saver_fixture.h"

namespace {

void NoMovieControl() {
  e2e::DeleteRegTree(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}");
}

using saver::UseFakeWinmm;
using saver::WaveLog;
using saver::WavePeak;

void SetSoundValue(const std::string& saver, DWORD value) {
  char key[kMaxKey];
  E2E_REQUIRE(MakeSettingsKey(key, sizeof key, saver.c_str()));
  E2E_REQUIRE(e2e::WriteRegDword(HKEY_CURRENT_USER, key, "Sound", value));
}

saver::Installed SoundSaver(const char* name, bool hasSound, const char* movie = "sound.swf") {
  saver::Options o;
  o.movieWidth = 320;
  o.movieHeight = 240;
  o.hasSound = hasSound ? 1 : 0;
  return saver::Install(name, o, saver::BuiltMovie(movie));
}

}  // namespace

E2E_TEST(FullScreenSoundGoesToTheWaveOutputUntilTheSaverEnds) {
  NoMovieControl();
  saver::Installed in = SoundSaver("Sound On", true);
  UseFakeWinmm(in, true);
  saver::Running s = saver::StartFullScreen(in);
  E2E_EQ(e2e::ClassOf(s.control), saver::kBuiltInPlayerClass);
  E2E_CHECK(e2e::WaitFor([] { return WaveLog().find("open(44100,2,16)") != std::string::npos; }, 5000))
      << "wave log: " << WaveLog();
  // The stream's tone (8000) and the event sound's (6000) both play.
  E2E_CHECK(e2e::WaitFor([] { return WavePeak() > 9000; }, 5000)) << "peak " << WavePeak();
  e2e::PostKey(s.window, 'Q');
  E2E_CHECK(s.Ends());
  E2E_CHECK(WaveLog().find("close()") != std::string::npos) << "wave log: " << WaveLog();
}

E2E_TEST(SoundStartedByAScriptOrASpriteReachesTheDevice) {
  NoMovieControl();
  struct Case {
    const char* name;
    const char* movie;
    DWORD peak;  // what must come through
  } cases[] = {
      // A Sound object attaches the exported tone (6000) and starts it.
      {"Sound Script", "sound_script.swf", 5000},
      // A sprite's stream (8000) with its event sound (6000).
      {"Sound Sprite", "sound_sprite.swf", 9000},
  };
  for (const Case& c : cases) {
    saver::Installed in = SoundSaver(c.name, true, c.movie);
    UseFakeWinmm(in, true);
    saver::Running s = saver::StartFullScreen(in);
    E2E_EQ(e2e::ClassOf(s.control), saver::kBuiltInPlayerClass) << c.name;
    E2E_CHECK(e2e::WaitFor([&] { return WavePeak() > c.peak; }, 8000))
        << c.name << ": peak " << WavePeak() << ", wave log: " << WaveLog();
    e2e::PostKey(s.window, 'Q');
    E2E_CHECK(s.Ends()) << c.name;
    E2E_CHECK(WaveLog().find("close()") != std::string::npos) << c.name << ": " << WaveLog();
  }
}

E2E_TEST(TheSoundRuleKeepsTheOutputClosed) {
  NoMovieControl();
  struct Case {
    const char* name;
    bool hasSound;
    int sound;  // -1: no value
    bool opens;
  } cases[] = {
      {"Rule Off", true, 0, false},
      {"Rule On", true, 1, true},
      // Without the data file's flag the value is not asked: the control
      // would play the movie's sound too.
      {"Rule Unflagged", false, 0, true},
  };
  for (const Case& c : cases) {
    saver::Installed in = SoundSaver(c.name, c.hasSound);
    UseFakeWinmm(in, true);
    if (c.sound >= 0) SetSoundValue(c.name, static_cast<DWORD>(c.sound));
    saver::Running s = saver::StartFullScreen(in);
    // A second of playing: time enough for the output to open.
    e2e::WaitFor([] { return WaveLog().find("open(") != std::string::npos; }, c.opens ? 5000 : 1500);
    E2E_EQ(WaveLog().find("open(") != std::string::npos, c.opens) << c.name << ": " << WaveLog();
    e2e::PostKey(s.window, 'Q');
    E2E_CHECK(s.Ends()) << c.name;
  }
}

E2E_TEST(ThePreviewPlaysSoundAndNoDeviceMeansSilence) {
  NoMovieControl();
  saver::Installed in = SoundSaver("Sound Preview", true);
  UseFakeWinmm(in, true);
  char args[32];
  wsprintfA(args, "/p %u", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(GetDesktopWindow())));
  e2e::Process p = e2e::Start(in.engine, args);
  E2E_CHECK(e2e::WaitFor([] { return WavePeak() > 5000; }, 8000)) << "wave log: " << WaveLog();
  p.Kill();

  // No device: the movie plays, nothing is opened, no message shows.
  saver::Installed quiet = SoundSaver("Sound Nowhere", true);
  UseFakeWinmm(quiet, false);
  saver::Running s = saver::StartFullScreen(quiet);
  E2E_EQ(e2e::ClassOf(s.control), saver::kBuiltInPlayerClass);
  e2e::WaitFor([] { return false; }, 1000);
  E2E_CHECK(WaveLog().empty()) << WaveLog();
  E2E_CHECK(e2e::FindTop("#32770", nullptr, s.process.Id()) == nullptr) << "a message box showed";
  e2e::PostKey(s.window, 'Q');
  E2E_CHECK(s.Ends());
}

E2E_TEST(MvlfPlayDecodesMp3ThroughTheSystemCodec) {
  // Under Wine's own codec: the stream's 440 Hz tone comes out of --wav.
  std::string wav = "C:\\mp3_stream.wav", png = "C:\\mp3_stream.png";
  std::string movie = e2e::BinFile("tests/e2e/engine/movies/sound_mp3.swf");
  e2e::Process p = e2e::Start(e2e::ToolFile("mvlf-play.exe"),
                              "render \"" + movie + "\" --frames 20 --out " + png + " --wav " + wav);
  E2E_REQUIRE(p.Wait(60000));
  E2E_EQ(p.ExitCode(), 0u);
  std::string data;
  E2E_REQUIRE(e2e::ReadFileBytes(wav, &data));
  E2E_EQ(data.size(), 44u + 2 * 44100 * 4) << "two seconds at 10 frames per second";
  int peak = 0;
  for (size_t i = 44; i + 1 < data.size(); i += 2) {
    int v = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | static_cast<uint8_t>(data[i + 1]) << 8);
    peak = v < 0 ? (-v > peak ? -v : peak) : (v > peak ? v : peak);
  }
  E2E_CHECK(peak > 6000) << "peak " << peak << ": the MP3 stream was not decoded";
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
