// MixerPort over the Windows multimedia mixer: device 0, the speakers'
// destination line and its mute control.
#include <windows.h>
#include <mmsystem.h>

#include "mixer_rule.h"
#include "sound.h"
#include "win32/handles.h"

namespace {

class WinmmMixer final : public MixerPort {
 public:
  bool Open() override {
    return mixerOpen(&m_mixer, 0, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
  }

  bool GetSpeakersLine(unsigned* channels) override {
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfoA(Object(), &line,
                          MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
        MMSYSERR_NOERROR)
      return false;
    m_lineId = line.dwLineID;
    *channels = line.cChannels;
    return true;
  }

  bool GetMuteControl(bool* uniform) override {
    HeapBuffer block(sizeof(MIXERCONTROLA));
    MIXERCONTROLA* control = block.As<MIXERCONTROLA>();
    if (control == nullptr) return false;
    ZeroMemory(control, sizeof *control);
    control->cbStruct = sizeof *control;
    MIXERLINECONTROLSA controls = {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = m_lineId;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof *control;
    controls.pamxctrl = control;
    bool ok = mixerGetLineControlsA(Object(), &controls,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
              MMSYSERR_NOERROR;
    if (ok) {
      m_controlId = control->dwControlID;
      *uniform = (control->fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0;
    }
    return ok;
  }

  bool ReadMute(unsigned count, uint32_t* values) override {
    MIXERCONTROLDETAILS details;
    Describe(&details, count, values);
    return mixerGetControlDetailsA(Object(), &details,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
  }

  void WriteMute(unsigned count, const uint32_t* values) override {
    MIXERCONTROLDETAILS details;
    Describe(&details, count, const_cast<uint32_t*>(values));
    mixerSetControlDetails(Object(), &details,
                           MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  }

  void Close() override {
    mixerClose(m_mixer);
    m_mixer = nullptr;
  }

 private:
  HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_mixer); }

  // MIXERCONTROLDETAILS_BOOLEAN is one 32-bit value per channel.
  void Describe(MIXERCONTROLDETAILS* d, unsigned count, uint32_t* values) const {
    static_assert(sizeof(MIXERCONTROLDETAILS_BOOLEAN) == sizeof(uint32_t), "boolean layout");
    ZeroMemory(d, sizeof *d);
    d->cbStruct = sizeof *d;
    d->dwControlID = m_controlId;
    d->cChannels = count;
    d->cMultipleItems = 0;
    d->cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
    d->paDetails = values;
  }

  HMIXER m_mixer = nullptr;
  DWORD m_lineId = 0;
  DWORD m_controlId = 0;
};

}  // namespace

int MuteSpeakers() {
  WinmmMixer mixer;
  return MuteSpeakersOn(mixer);
}

void UnmuteSpeakers() {
  WinmmMixer mixer;
  UnmuteSpeakersOn(mixer);
}
