// The sound module's entry; built into sound.so only.
#include "host/audio/sound_module.h"

#include "host/audio/sdl_tone_player.h"
#include "host/modules/module_export.h"

namespace kpg {
namespace {

TonePlayer* make_player(const std::function<void(std::string_view)>& note) {
  return SdlTonePlayer::create(note).release();
}

}  // namespace
}  // namespace kpg

KPG_MODULE_EXPORT(kpg::kSoundModule, kpg::make_player);
