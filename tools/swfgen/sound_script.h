// Test movies whose sound comes from a script or from a sprite's own
// timeline (mvlf-swfgen --sound-script, --sound-sprite).
#pragma once
#include <cstdint>
#include <string>

namespace swfw {

class Tags;

// The first frame's script makes a Sound object, attaches the exported
// event sound "tone" (660 Hz, one second, in eventCodec) and starts it,
// looping 1000 times; onSoundComplete traces "sound complete". The stage
// shows colour for `frames` frames.
bool ScriptSoundMovie(Tags* tags, const std::string& eventCodec, double fps, int frames, uint32_t colour,
                      std::string* why);
// The sound of SoundMovie inside a sprite placed on the main timeline: the
// sprite's frames carry the stream blocks and its first frame starts the
// event sound; the main timeline has only the sprite.
bool SpriteSoundMovie(Tags* tags, const std::string& streamCodec, const std::string& eventCodec, double fps,
                      int frames, uint32_t colour, std::string* why);

// The generator's options for these movies: "--sound-script CODEC" and
// "--sound-sprite STREAM[,EVENT]". True when `option` is one of them;
// Make writes the movie for what was given.
struct SoundScriptOptions {
  std::string script, sprite;
  bool Take(const std::string& option, const std::string& value);
  bool Any() const { return !script.empty() || !sprite.empty(); }
  bool Make(Tags* tags, double fps, int frames, uint32_t colour, std::string* why) const;
};

}  // namespace swfw
