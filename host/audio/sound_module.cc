// The sound module's entry; built into sound.so only.
#include "host/audio/sound_module.h"

#include "host/audio/sdl_tone_player.h"

extern "C" __attribute__((visibility("default"))) kpg::TonePlayer* kpg_sound_module_player(
    const std::function<void(std::string_view)>& note) {
  return kpg::SdlTonePlayer::create(note).release();
}
