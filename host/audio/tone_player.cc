#include "host/audio/tone_player.h"

#include "host/audio/sdl_tone_player.h"

namespace kpg {

std::unique_ptr<TonePlayer> TonePlayer::open() { return SdlTonePlayer::create(); }

}  // namespace kpg
