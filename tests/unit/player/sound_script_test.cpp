// Sound driven by scripts and by sprites' own timelines, heard through the
// player's front as `mvlf-play render --wav` hears it (each frame advanced,
// then its share of sound mixed): the Sound object's attach, start, stop,
// volume, pan and transform, which clip's sounds a Sound controls, loops and
// offsets, onSoundComplete in the order sounds end, and a sprite's event and
// stream sound.
#include <gtest/gtest.h>

#include <cstdlib>

#include "avm1_asm.h"
#include "player.h"
#include "sound_script.h"
#include "sound_writer.h"
#include "swf_writer.h"

namespace {

using avm1asm::Asm;

const int kFps = 10;
const int kFrame = 4410;  // output frames per movie frame

// DefineSound `id`: `frames` samples of one level, 44.1 kHz mono 16-bit.
void Level(swfw::Tags& t, uint16_t id, int frames, int level) {
  std::vector<int16_t> s(static_cast<size_t>(frames), static_cast<int16_t>(level));
  t.Raw(14, swfw::DefineSoundBody(id, swfw::SoundFormatByte(3, 3, true, false), static_cast<uint32_t>(frames),
                                  swfw::PcmData(s, true)));
}

// ExportAssets of (id, name) pairs.
void Export(swfw::Tags& t, const std::vector<std::pair<uint16_t, std::string>>& names) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(names.size()), 0};
  for (auto& n : names) {
    b.push_back(static_cast<uint8_t>(n.first));
    b.push_back(static_cast<uint8_t>(n.first >> 8));
    b.insert(b.end(), n.second.begin(), n.second.end());
    b.push_back(0);
  }
  t.Raw(56, b);
}

// Script pieces. var = new Sound(target) (target: "" none, else a variable).
std::string NewSound(const std::string& var, const std::string& target) {
  if (target.empty()) return "push \"" + var + "\", 0, \"Sound\"; newobject; setvariable";
  return "push \"" + var + "\", \"" + target + "\"; getvariable; push 1, \"Sound\"; newobject; setvariable";
}
// obj.method(args...), the result dropped (pop) or traced; args are push operands.
std::string Call(const std::string& obj, const std::string& method, std::vector<std::string> args = {},
                 const char* then = "pop") {
  std::string s;
  for (size_t i = args.size(); i-- > 0;) s += "push " + args[i] + "; ";
  return s + "push " + std::to_string(args.size()) + ", \"" + obj + "\"; getvariable; push \"" + method +
         "\"; callmethod; " + then;
}
std::string Start(const std::string& var, const std::string& linkage, std::vector<std::string> args = {}) {
  return Call(var, "attachSound", {"\"" + linkage + "\""}) + "; " + Call(var, "start", args);
}
std::string Trace(const std::string& text) { return "push \"" + text + "\"; trace"; }
// var.name = function () { body }
std::string Handler(const std::string& var, const std::string& name, const std::string& body) {
  return "push \"" + var + "\"; getvariable; push \"" + name + "\"; function \"\" { " + body + " }; setmember";
}
// Traces text followed by this.prop.
std::string TraceThis(const std::string& text, const std::string& prop) {
  return "push \"" + text + "\", \"this\"; getvariable; push \"" + prop + "\"; getmember; add2; trace";
}

void Collect(void* out, const std::string& line) { *static_cast<std::string*>(out) += line + "\n"; }

// The movie running, a frame at a time, with its sound mixed after each.
struct Playing {
  player::Movie movie;
  std::string trace;
  std::vector<int16_t> out;
  explicit Playing(const std::vector<uint8_t>& swf) {
    std::string why;
    EXPECT_TRUE(movie.Load(swf.data(), swf.size(), &why)) << why;
    movie.SetTraceSink(Collect, &trace);
  }
  // Advances one frame and mixes its sound; the frame's samples, stereo.
  const std::vector<int16_t>& Frame() {
    movie.Advance();
    out.assign(kFrame * 2, 0);
    movie.MixSound(out.data(), kFrame);
    return out;
  }
};

swfw::MovieOptions Options() {
  swfw::MovieOptions o;
  o.width = 40;
  o.height = 30;
  o.fps = kFps;
  return o;
}

// Sprite 10 with timeline kid, placed as "mc" on the main timeline.
void PlaceSprite(swfw::Tags& root, const swfw::Tags& kid) {
  root.Sprite(10, kid);
  swfw::PlaceOptions o;
  o.character = 10;
  o.name = "mc";
  root.PlaceWith(1, o);
}

// The same with a one-frame timeline, which may start sound 1 itself.
void PlaceSprite(swfw::Tags& root, bool startsSound) {
  swfw::Tags kid;
  if (startsSound) kid.Raw(15, swfw::StartSoundBody(1, swfw::SoundInfoFields()));
  kid.ShowFrame();
  PlaceSprite(root, kid);
}

TEST(ScriptSound, VolumePanAndTransformReachTheMix) {
  struct Case {
    const char* name;
    std::string script;
    int left, right;
    bool spriteStarts = false;
  } cases[] = {
      {"attached and started", NewSound("s", "") + "; " + Start("s", "lvl"), 4000, 4000},
      {"volume", NewSound("s", "") + "; " + Call("s", "setVolume", {"50"}) + "; " + Start("s", "lvl"), 2000, 2000},
      {"a negative volume is as loud", NewSound("s", "") + "; " + Call("s", "setVolume", {"-50"}) + "; " + Start("s", "lvl"),
       2000, 2000},
      {"volume set while playing", NewSound("s", "") + "; " + Start("s", "lvl") + "; " + Call("s", "setVolume", {"25"}),
       1000, 1000},
      {"pan left", NewSound("s", "") + "; " + Call("s", "setPan", {"-100"}) + "; " + Start("s", "lvl"), 4000, 0},
      {"pan half right", NewSound("s", "") + "; " + Call("s", "setPan", {"50"}) + "; " + Start("s", "lvl"), 2000, 4000},
      {"transform: left input to the right only",
       NewSound("s", "") + "; push \"ll\", 0, \"lr\", 100, \"rl\", 0, \"rr\", 0, 4; initobject; push 1, \"s\"; "
                           "getvariable; push \"setTransform\"; callmethod; pop; " + Start("s", "lvl"),
       0, 4000},
      {"transform: the fields not given stay",
       NewSound("s", "") + "; push \"rr\", 50, 1; initobject; push 1, \"s\"; getvariable; push \"setTransform\"; "
                           "callmethod; pop; " + Start("s", "lvl"),
       4000, 2000},
      {"a clip's Sound rules the sounds it starts",
       NewSound("s", "mc") + "; " + Call("s", "setVolume", {"25"}) + "; " + Start("s", "lvl"), 1000, 1000},
      {"two Sounds of one clip share its setting",
       NewSound("a", "mc") + "; " + NewSound("b", "mc") + "; " + Call("a", "setVolume", {"30"}) + "; " + Start("b", "lvl"),
       1200, 1200},
      {"a clip's Sound leaves other sounds alone",
       NewSound("m", "mc") + "; " + Call("m", "setVolume", {"0"}) + "; " + NewSound("g", "") + "; " + Start("g", "lvl"),
       4000, 4000},
      {"the main timeline's Sound covers the clips in it",
       NewSound("r", "this") + "; " + Call("r", "setVolume", {"50"}) + "; " + NewSound("m", "mc") + "; " +
           Call("m", "setPan", {"-100"}) + "; " + Start("m", "lvl"),
       2000, 0},
      {"the movie's Sound over a clip's",
       NewSound("m", "mc") + "; " + Call("m", "setVolume", {"50"}) + "; " + Start("m", "lvl") + "; " +
           NewSound("g", "") + "; " + Call("g", "setVolume", {"50"}),
       1000, 1000},
      {"a clip's Sound rules its timeline's sounds", NewSound("m", "mc") + "; " + Call("m", "setVolume", {"50"}), 2000,
       2000, true},
      {"an unknown linkage starts nothing", NewSound("s", "") + "; " + Start("s", "nothing"), 0, 0},
      {"stopAllSounds", NewSound("s", "") + "; " + Start("s", "lvl") + "; stopsounds", 0, 0, true},
  };
  for (const Case& c : cases) {
    swfw::Tags root;
    Level(root, 1, 44100, 4000);
    Export(root, {{1, "lvl"}});
    PlaceSprite(root, c.spriteStarts);
    avm1asm::DoAction(root, Asm(c.script + "; stop"));
    root.ShowFrame();
    Playing r(swfw::Finish(root, Options()));
    const std::vector<int16_t>& s = r.Frame();
    EXPECT_EQ(s[200], c.left) << c.name;
    EXPECT_EQ(s[201], c.right) << c.name;
    EXPECT_EQ(r.trace, "") << c.name;
  }
}

TEST(ScriptSound, SettingsReadBackAsSet) {
  swfw::Tags root;
  Level(root, 1, 22050, 4000);
  Export(root, {{1, "lvl"}});
  PlaceSprite(root, false);
  std::string script =
      NewSound("g", "") + "; " + NewSound("m", "mc") + "; " + NewSound("n", "mc") + "; " +
      Call("g", "getVolume", {}, "trace") + "; " + Call("m", "setVolume", {"-40"}) + "; " +
      Call("n", "getVolume", {}, "trace") + "; " + Call("g", "getVolume", {}, "trace") + "; " +
      Call("m", "setPan", {"150"}) + "; " + Call("n", "getPan", {}, "trace") + "; " +
      "push \"t\"; " + Call("n", "getTransform", {}, "setvariable") + "; " +
      "push \"t\"; getvariable; push \"ll\"; getmember; trace; push \"t\"; getvariable; push \"rr\"; getmember; trace; " +
      "push \"m\"; getvariable; push \"duration\"; getmember; trace; " + Call("m", "attachSound", {"\"lvl\""}) + "; " +
      "push \"m\"; getvariable; push \"duration\"; getmember; trace; push \"m\"; getvariable; push \"position\"; "
      "getmember; trace; " + Call("g", "loadSound", {"\"music.mp3\"", "true"});
  avm1asm::DoAction(root, Asm(script + "; stop"));
  root.ShowFrame();
  Playing r(swfw::Finish(root, Options()));
  r.Frame();
  EXPECT_EQ(r.trace,
            "100\n"   // the movie's volume to begin with
            "40\n"    // set through another Sound of the same clip, as loud as 40
            "100\n"   // the movie's own is apart
            "100\n"   // pan held to -100..100
            "0\n100\n"  // the pan's weights
            "0\n500\n0\n");  // no sound attached yet; then half a second, not started
  bool noted = false;
  for (const player::Note& n : r.movie.Notes()) noted |= n.text.find("Sound.loadSound is not supported") != std::string::npos;
  EXPECT_TRUE(noted) << "check names what the player leaves out";
}

// How many output frames of s carry sound.
size_t Heard(const std::vector<int16_t>& all) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < all.size(); i += 2) n += all[i] != 0 || all[i + 1] != 0;
  return n;
}

TEST(ScriptSound, OffsetsLoopsAndStops) {
  // Sound "a" is 0.1 s; each movie frame mixes 0.1 s. frame1 runs at the
  // first frame, frame2 at the second.
  struct Case {
    const char* name;
    std::string frame1, frame2;
    size_t heard;  // over five frames
  } cases[] = {
      {"once", Start("s", "a"), "", 4410},
      {"three loops", Start("s", "a", {"0", "3"}), "", 3 * 4410},
      {"from half way", Start("s", "a", {"0.05"}), "", 2205},
      {"looped from half way", Start("s", "a", {"0.05", "2"}), "", 2 * 2205},
      {"no loops still plays once", Start("s", "a", {"0", "0"}), "", 4410},
      {"an offset past the end plays nothing", Start("s", "a", {"5"}), "", 0},
      {"a negative offset starts at the start", Start("s", "a", {"-1"}), "", 4410},
      {"stopped by name", Start("s", "a", {"0", "9"}), Call("s", "stop", {"\"a\""}), 4410},
      {"stopped, all", Start("s", "a", {"0", "9"}), Call("s", "stop"), 4410},
      {"a name not playing stops nothing", Start("s", "a", {"0", "2"}), Call("s", "stop", {"\"b\""}), 2 * 4410},
      {"a clip's stop leaves the movie's sounds", Start("s", "a", {"0", "2"}),
       NewSound("m", "mc") + "; " + Call("m", "stop"), 2 * 4410},
  };
  for (const Case& c : cases) {
    swfw::Tags root;
    Level(root, 1, 4410, 3000);
    Level(root, 2, 4410, 5000);
    Export(root, {{1, "a"}, {2, "b"}});
    PlaceSprite(root, false);
    avm1asm::DoAction(root, Asm(NewSound("s", "") + "; " + c.frame1));
    root.ShowFrame();
    if (!c.frame2.empty()) avm1asm::DoAction(root, Asm(c.frame2));
    avm1asm::DoAction(root, Asm("stop"));
    root.ShowFrame();
    Playing r(swfw::Finish(root, Options()));
    std::vector<int16_t> all;
    for (int f = 0; f < 5; ++f) {
      const std::vector<int16_t>& s = r.Frame();
      all.insert(all.end(), s.begin(), s.end());
    }
    EXPECT_EQ(Heard(all), c.heard) << c.name;
  }

  // Stopping by name keeps the other sound; the sound's level shows which.
  swfw::Tags root;
  Level(root, 1, 44100, 3000);
  Level(root, 2, 44100, 5000);
  Export(root, {{1, "a"}, {2, "b"}});
  avm1asm::DoAction(root, Asm(NewSound("s", "") + "; " + Start("s", "a") + "; " + NewSound("t", "") + "; " +
                              Start("t", "b")));
  root.ShowFrame();
  avm1asm::DoAction(root, Asm(Call("t", "stop", {"\"a\""}) + "; stop"));
  root.ShowFrame();
  Playing r(swfw::Finish(root, Options()));
  EXPECT_EQ(r.Frame()[0], 8000);
  EXPECT_EQ(r.Frame()[0], 5000) << "a Sound stops any sound of that name, not only its own";
}

TEST(ScriptSound, SoundCompleteComesInTheOrderSoundsEnd) {
  // "long" (0.18 s) starts first, "short" (0.12 s) second: both end in the
  // second frame's sound, short first. Their handlers run at the start of
  // the next frame, before its enterFrame.
  swfw::Tags root;
  Level(root, 1, 7938, 1000);
  Level(root, 2, 5292, 1000);
  Level(root, 3, 11025, 1000);
  Export(root, {{1, "long"}, {2, "short"}, {3, "last"}});
  PlaceSprite(root, false);
  std::string script =
      NewSound("a", "") + "; " + NewSound("b", "mc") + "; " + NewSound("c", "") + "; " +
      Handler("a", "onSoundComplete", TraceThis("long done at ", "position")) + "; " +
      Handler("b", "onSoundComplete", TraceThis("short done at ", "position")) + "; " +
      Handler("c", "onSoundComplete", TraceThis("last done at ", "position")) + "; " +
      Start("a", "long") + "; " + Start("b", "short") + "; " + Start("c", "last") + "; " +
      Handler("this", "onEnterFrame", "push \"frame, last at \", \"c\"; getvariable; push \"position\"; getmember; add2; trace") +
      "; stop";
  avm1asm::DoAction(root, Asm(script));
  root.ShowFrame();
  Playing r(swfw::Finish(root, Options()));
  for (int f = 0; f < 5; ++f) r.Frame();
  EXPECT_EQ(r.trace,
            "frame, last at 100\n"                                            // frame 2
            "short done at 120\nlong done at 180\nframe, last at 200\n"     // frame 3
            "last done at 250\nframe, last at 250\n"                         // frame 4: a sound played out stays at its end
            "frame, last at 250\n");                                         // frame 5
}

TEST(ScriptSound, SoundCompleteAfterTheLastLoopAndNotAfterAStop) {
  swfw::Tags root;
  Level(root, 1, 2205, 1000);  // 0.05 s each
  Level(root, 2, 2205, 1000);
  Export(root, {{1, "a"}, {2, "b"}});
  std::string script = NewSound("s", "") + "; " + Handler("s", "onSoundComplete", Trace("done")) + "; " +
                       Start("s", "a", {"0", "3"}) + "; " + NewSound("t", "") + "; " +
                       Handler("t", "onSoundComplete", Trace("stopped one done")) + "; " + Start("t", "b", {"0", "9"});
  avm1asm::DoAction(root, Asm(script));
  root.ShowFrame();
  avm1asm::DoAction(root, Asm(Call("t", "stop", {"\"b\""}) + "; stop"));
  root.ShowFrame();
  Playing r(swfw::Finish(root, Options()));
  r.Frame();  // 0.1 s: two of the three loops
  r.Frame();  // the last loop; t is stopped
  EXPECT_EQ(r.trace, "");
  r.Frame();
  r.Frame();
  EXPECT_EQ(r.trace, "done\n");
}

TEST(ScriptSound, ASoundNoVariableHoldsStillHearsItsEnd) {
  // The Sound's only reference goes, then enough objects are made for the
  // collector to run before the sound ends.
  swfw::Tags root;
  Level(root, 1, 6615, 1000);  // 0.15 s
  Export(root, {{1, "a"}});
  avm1asm::DoAction(root, Asm(NewSound("s", "") + "; " + Handler("s", "onSoundComplete", Trace("heard the end")) +
                              "; " + Start("s", "a") + "; push \"s\"; delete2; pop"));
  root.ShowFrame();
  avm1asm::DoAction(root, Asm("push \"i\", 0; setvariable\n"
                              "top: push \"i\"; getvariable; push 20000; less2; not; if out\n"
                              "push 0, \"Object\"; newobject; pop\n"
                              "push \"i\", \"i\"; getvariable; increment; setvariable; jump top\n"
                              "out: stop"));
  root.ShowFrame();
  Playing r(swfw::Finish(root, Options()));
  for (int f = 0; f < 3; ++f) r.Frame();
  EXPECT_EQ(r.trace, "heard the end\n");
}

TEST(SpriteSound, EventAndStreamSoundOfASpriteTimeline) {
  // The sprite's frames carry stream blocks (level 2000) and its first
  // frame starts sound 1 (level 1000, 0.1 s); the main timeline removes
  // the sprite at its third frame.
  swfw::Tags root;
  Level(root, 1, 4410, 1000);
  swfw::Tags kid;
  kid.Raw(45, swfw::SoundStreamHeadBody(swfw::SoundFormatByte(3, 3, true, false), kFrame));
  for (int f = 0; f < 4; ++f) {
    kid.Raw(19, swfw::PcmData(std::vector<int16_t>(kFrame, 2000), true));
    if (f == 0) kid.Raw(15, swfw::StartSoundBody(1, swfw::SoundInfoFields()));
    kid.ShowFrame();
  }
  PlaceSprite(root, kid);
  root.ShowFrame();
  root.ShowFrame();
  root.Remove(1);
  root.ShowFrame();
  root.ShowFrame();
  std::vector<uint8_t> swf = swfw::Finish(root, Options());

  Playing r(swf);
  EXPECT_TRUE(r.movie.HasSound());
  EXPECT_EQ(r.Frame()[100], 3000) << "stream and event sound together";
  EXPECT_EQ(r.Frame()[100], 2000) << "the stream alone";
  EXPECT_EQ(r.Frame()[100], 0) << "the sprite's stream ends with the sprite";
}

TEST(SpriteSound, ASpriteStreamKeepsTheTimelineInStepAndFollowsItsSound) {
  swfw::Tags kid;
  kid.Raw(45, swfw::SoundStreamHeadBody(swfw::SoundFormatByte(3, 3, true, false), kFrame));
  for (int f = 0; f < 8; ++f) {
    kid.Raw(19, swfw::PcmData(std::vector<int16_t>(kFrame * 2, 2000), true));  // the block runs ahead
    kid.ShowFrame();
  }
  swfw::Tags root;
  PlaceSprite(root, kid);
  avm1asm::DoAction(root, Asm(NewSound("m", "mc") + "; " + Call("m", "setVolume", {"50"}) + "; stop"));
  root.ShowFrame();
  Playing r(swfw::Finish(root, Options()));
  r.movie.Advance();
  EXPECT_EQ(r.movie.FramesBehindSound(), 0);
  std::vector<int16_t> out(kFrame * 2 * 3);
  r.movie.MixSound(out.data(), kFrame * 3);  // drawing fell behind: three frames' sound, one frame shown
  EXPECT_EQ(out[100], 1000) << "the sprite's Sound turns its stream down";
  EXPECT_EQ(r.movie.FramesBehindSound(), 2);
  r.movie.Advance();
  r.movie.Advance();
  EXPECT_EQ(r.movie.FramesBehindSound(), 0);
}

TEST(SoundMovies, GeneratorsScriptAndSpriteSound) {
  // mvlf-swfgen's movies: a script's looping tone, and a sprite's stream
  // (8000) with its event sound (6000).
  struct Case {
    const char* name;
    bool script;
    const char* stream;
    const char* event;
    int minPeak, maxPeak;
    const char* note;  // what check says of the formats
  } cases[] = {
      {"script, adpcm", true, "", "adpcm", 5500, 6600, "sound: ADPCM"},
      {"script, pcm", true, "", "pcm", 5900, 6100, "sound: uncompressed (little-endian)"},
      {"sprite, stream and event", false, "pcm", "adpcm", 10000, 14500, "sound: ADPCM, uncompressed (little-endian)"},
      {"sprite, stream only", false, "adpcm", "", 7500, 8800, "sound: ADPCM"},
  };
  for (const Case& c : cases) {
    swfw::Tags t;
    std::string why;
    bool made = c.script ? swfw::ScriptSoundMovie(&t, c.event, kFps, 20, 0x102030, &why)
                         : swfw::SpriteSoundMovie(&t, c.stream, c.event, kFps, 20, 0x102030, &why);
    ASSERT_TRUE(made) << c.name << ": " << why;
    Playing r(swfw::Finish(t, Options()));
    EXPECT_TRUE(r.movie.HasSound()) << c.name;
    bool named = false;
    for (const player::Note& n : r.movie.Notes()) named |= n.text == c.note;
    EXPECT_TRUE(named) << c.name;
    int peak = 0;
    for (int f = 0; f < 35; ++f)  // past the first loops of the timeline (2 s) and of the tone (1 s)
      for (int16_t v : r.Frame()) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, c.minPeak) << c.name;
    EXPECT_LT(peak, c.maxPeak) << c.name << ": each sound started once at a time";
    EXPECT_EQ(r.trace, "") << c.name;
  }
  swfw::Tags t;
  std::string why;
  EXPECT_FALSE(swfw::ScriptSoundMovie(&t, "speex", kFps, 3, 0, &why));
  EXPECT_NE(why.find("pcm, adpcm or mp3"), std::string::npos) << why;
}

}  // namespace
