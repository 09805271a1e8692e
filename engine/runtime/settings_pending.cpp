// Placeholders for the settings dialog and the sound rule until they land in
// engine/settings (built only while that folder defines no engine_settings).
#include "runtime/saver_app.h"

int g_speakersMuted = 0;
void ApplySoundSetting() {}
void UnmuteSpeakers() {}
void CSaverApp::RunSettings(HWND) {}
