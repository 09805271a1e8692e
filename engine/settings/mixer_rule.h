// The speaker-mute decisions, written against a small mixer port so that they
// can be exercised without a sound device. The Win32 binding over winmm lives
// in sound_win32.cpp.
#pragma once
#include <stdint.h>

class MixerPort {
 public:
  // Opens mixer device 0 (no notifications).
  virtual bool Open() = 0;
  // The speakers' destination line: its channel count.
  virtual bool GetSpeakersLine(unsigned* channels) = 0;
  // The line's one mute control: whether it is uniform (one value for all channels).
  virtual bool GetMuteControl(bool* uniform) = 0;
  // Current values of the mute control, one boolean per channel.
  virtual bool ReadMute(unsigned count, uint32_t* values) = 0;
  // Writes the values back; the result is not relied on.
  virtual void WriteMute(unsigned count, const uint32_t* values) = 0;
  virtual void Close() = 0;

 protected:
  ~MixerPort() {}
};

// Switches the speakers' mute on when the first or the last channel is not
// muted. Returns 1 when it did, 0 when it changed nothing (already muted, or
// no mixer, speakers line, mute control or readable values).
int MuteSpeakersOn(MixerPort& mixer);

// Clears the first and the last channel's mute, whatever they were.
void UnmuteSpeakersOn(MixerPort& mixer);
