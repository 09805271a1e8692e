// Mixes a movie's event sounds and its stream sounds into 44,100 Hz stereo
// 16-bit output: each sound resampled from its own rate, from its in point
// to its out point, looped, shaped by its envelope, then the sound
// transforms (volume and the four channel weights) applied: the voice's
// own, its owner's (the clip it belongs to), then the movie's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "sound.h"

namespace sound {

// As the Sound object's setTransform: percentages of each input channel
// in each output channel, and the volume over both (0..100 each).
// ll: left input in the left output, lr: left input in the right output,
// rr and rl alike; percentages, more than 100 makes a sound louder.
struct Transform {
  double ll = 100, lr = 0, rr = 100, rl = 0;
  double volume = 100;
  bool Identity() const { return ll == 100 && lr == 0 && rr == 100 && rl == 0 && volume == 100; }
};
// The transform of setPan (-100 left .. 100 right) at volume v.
Transform PanTransform(int pan, int volume);
// One transform doing inner, then outer (volume folded into the weights).
Transform Compose(const Transform& outer, const Transform& inner);

class Mixer {
 public:
  static constexpr int kRate = 44100;
  // More event voices than this at once: the oldest is dropped.
  static constexpr size_t kMaxVoices = 32;

  // Starts an event sound and returns its voice (0: none started). With
  // noMultiple, a sound already playing under id is left alone; syncStop
  // stops every voice of id instead. pcm must outlive its voices (the
  // movie's sounds live as long as its mixer). owner: the clip the voice
  // belongs to (0: none), whose transform it follows.
  uint32_t Start(int id, const Pcm* pcm, const SoundInfo& info, Transform t = Transform(), int owner = 0);
  void Stop(int id);
  // The voices of owner: all of them and its stream (id 0), or those of id.
  void StopOwner(int owner, int id);
  void StopAll();
  bool Playing(int id) const;
  // Where a voice is in its sound (milliseconds from the sound's start);
  // false once it has ended or been stopped.
  bool VoicePosition(uint32_t voice, double* ms) const;
  // Voices that ended by themselves (not stopped) since the last call, in
  // the order they ended: by sound id, or by voice. Either call empties the
  // list; without calls it keeps the last few thousand.
  std::vector<int> TakeFinished();
  std::vector<uint32_t> TakeFinishedVoices();

  // Stream sound, one per owner (a timeline): blocks queue up at the
  // stream's own rate.
  void QueueStream(const Pcm& block, int owner = 0);
  void ClearStream(int owner = 0);
  // Output frames of the owner's stream sound played so far (what its
  // timeline follows).
  uint64_t StreamPlayed(int owner = 0) const;
  // Output frames of stream sound queued and not yet played.
  uint64_t StreamQueued(int owner = 0) const;

  // The movie's transform, over everything.
  void SetTransform(const Transform& t) { global_ = t; }
  // The transform of everything owner owns (its voices and its stream).
  void SetOwnerTransform(int owner, const Transform& t);
  // The owners that have a voice or a stream now.
  std::vector<int> Owners() const;
  // The owner went away: its stream ends; its voices play on with the
  // transform they had.
  void RemoveOwner(int owner);

  // The next frames of output (stereo interleaved), replacing out's content.
  void Mix(int16_t* out, size_t frames);

 private:
  struct Voice {
    int id = 0;
    int owner = 0;
    uint32_t handle = 0;
    const Pcm* pcm = nullptr;
    SoundInfo info;
    Transform t;
    uint64_t pos = 0;         // source frame, 32.32 fixed point
    uint64_t step = 0;        // source frames per output frame, 32.32
    uint64_t start = 0, end = 0;  // source frames, 32.32
    int loopsLeft = 1;
    uint64_t elapsed = 0;     // output frames since the start (the envelope's clock)
  };
  struct Stream {
    Pcm pcm;
    size_t read = 0;      // frames of pcm consumed
    uint64_t frac = 0;    // 32.32 position within pcm, relative to read
    uint64_t played = 0;  // output frames played
  };
  struct Finished {
    int id;
    uint32_t voice;
  };
  // False when the voice ended, *ended getting the output frame it ended at.
  bool MixVoice(Voice& v, const Transform& t, int32_t* acc, size_t frames, size_t* ended);
  void MixStream(Stream& s, const Transform& t, int32_t* acc, size_t frames);
  Transform OwnerTransform(int owner) const;

  std::vector<Voice> voices_;
  std::vector<Finished> finished_;
  std::map<int, Stream> streams_;
  std::map<int, Transform> owners_;
  uint32_t nextHandle_ = 1;
  Transform global_;
  std::vector<int32_t> acc_;
};

// A RIFF WAVE file of 16-bit interleaved samples.
std::vector<uint8_t> MakeWav(const int16_t* samples, size_t frames, int channels, int rate);

}  // namespace sound
