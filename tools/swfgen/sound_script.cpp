#include "sound_script.h"

#include <vector>

#include "avm1_asm.h"
#include "sound_writer.h"
#include "swf_writer.h"

namespace swfw {

bool ScriptSoundMovie(Tags* t, const std::string& eventCodec, double fps, int frames, uint32_t colour,
                      std::string* why) {
  const int rate = 22050, rateCode = 2;
  t->Background(Rgb(colour));
  std::vector<int16_t> tone = Tone(660, rate, rate, 1, 6000);
  std::vector<uint8_t> data;
  uint8_t format;
  if (!EncodeSound(eventCodec, tone, rateCode, rate, &data, &format, why)) return false;
  if (eventCodec == "mp3") data.insert(data.begin(), {0, 0});  // SeekSamples
  t->Raw(14, DefineSoundBody(1, format, static_cast<uint32_t>(tone.size()), data));
  t->Raw(56, {1, 0, 1, 0, 't', 'o', 'n', 'e', 0});  // ExportAssets: 1 as "tone"
  // Once, though the timeline loops back to the script's frame.
  avm1asm::DoAction(*t, avm1asm::Asm(
      "push \"started\"; getvariable; not; not; if done\n"
      "push \"started\", true; setvariable\n"
      "push \"s\", 0, \"Sound\"; newobject; setvariable\n"
      "push \"tone\", 1, \"s\"; getvariable; push \"attachSound\"; callmethod; pop\n"
      "push 1000, 0, 2, \"s\"; getvariable; push \"start\"; callmethod; pop\n"
      "push \"s\"; getvariable; push \"onSoundComplete\"\n"
      "function \"\" { push \"sound complete\"; trace }\n"
      "setmember\n"
      "done:"));
  for (int f = 0; f < frames; ++f) t->ShowFrame();
  return true;
}

bool SpriteSoundMovie(Tags* t, const std::string& streamCodec, const std::string& eventCodec, double fps,
                      int frames, uint32_t colour, std::string* why) {
  t->Background(Rgb(colour));
  Tags sprite;
  if (!SoundTimeline(&sprite, t, streamCodec, eventCodec, fps, frames, why)) return false;
  t->Sprite(2, sprite);
  PlaceOptions o;
  o.character = 2;
  o.name = "voice";
  t->PlaceWith(1, o);
  for (int f = 0; f < frames; ++f) t->ShowFrame();
  return true;
}

bool SoundScriptOptions::Take(const std::string& option, const std::string& value) {
  if (option == "--sound-script") script = value;
  else if (option == "--sound-sprite") sprite = value;
  else return false;
  return true;
}

bool SoundScriptOptions::Make(Tags* tags, double fps, int frames, uint32_t colour, std::string* why) const {
  if (!script.empty() && !sprite.empty()) {
    *why = "--sound-script and --sound-sprite make movies of their own; give one";
    return false;
  }
  if (!script.empty()) return ScriptSoundMovie(tags, script, fps, frames, colour, why);
  size_t comma = sprite.find(',');
  std::string stream = sprite.substr(0, comma), event = comma == std::string::npos ? "" : sprite.substr(comma + 1);
  if (stream == "none") stream.clear();
  if (stream.empty() && event.empty()) {
    *why = "--sound-sprite needs STREAM[,EVENT] codecs (pcm, adpcm, mp3; none for no stream)";
    return false;
  }
  return SpriteSoundMovie(tags, stream, event, fps, frames, colour, why);
}

}  // namespace swfw
