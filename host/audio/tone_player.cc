/*
 * Supplies the SDL-backed player behind the TonePlayer interface, handing the note callback on to
 * it.
 */
#include "host/audio/tone_player.h"

#include "host/audio/sdl_tone_player.h"

#include <utility>

namespace kpg {

std::unique_ptr<TonePlayer> TonePlayer::open(std::function<void(std::string_view)> note) {
  return SdlTonePlayer::create(std::move(note));
}

}  // namespace kpg
