#include "mixer_rule.h"

namespace {

// Opens the mixer and reads the mute control's values. On success the mixer
// stays open and *values is a heap array of *count values (count >= 1).
bool ReadSpeakersMute(MixerPort& mixer, unsigned* count, uint32_t** values) {
  if (!mixer.Open()) return false;
  unsigned channels = 0;
  bool uniform = false;
  if (!mixer.GetSpeakersLine(&channels) || !mixer.GetMuteControl(&uniform)) {
    mixer.Close();
    return false;
  }
  unsigned n = uniform ? 1 : channels;
  // A line that reports no channels has no first or last value to switch.
  uint32_t* v = n != 0 ? new uint32_t[n] : nullptr;
  if (v == nullptr || !mixer.ReadMute(n, v)) {
    delete[] v;
    mixer.Close();
    return false;
  }
  *count = n;
  *values = v;
  return true;
}

}  // namespace

int MuteSpeakersOn(MixerPort& mixer) {
  unsigned n = 0;
  uint32_t* v = nullptr;
  if (!ReadSpeakersMute(mixer, &n, &v)) return 0;
  int switched = 0;
  if (v[0] != 1 || v[n - 1] != 1) {
    v[0] = 1;
    v[n - 1] = 1;
    mixer.WriteMute(n, v);
    switched = 1;
  }
  delete[] v;
  mixer.Close();
  return switched;
}

void UnmuteSpeakersOn(MixerPort& mixer) {
  unsigned n = 0;
  uint32_t* v = nullptr;
  if (!ReadSpeakersMute(mixer, &n, &v)) return;
  v[0] = 0;
  v[n - 1] = 0;
  mixer.WriteMute(n, v);
  delete[] v;
  mixer.Close();
}
