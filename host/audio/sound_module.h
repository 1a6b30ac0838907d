// The sound as a module (sound.so): the SDL tone player, loaded when the
// first tone is to be heard, so that a terminal guide that never sounds
// never maps SDL and the sound server's libraries, and one on a machine
// without SDL runs silent.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "host/audio/tone_player.h"
#include "host/modules/module.h"

namespace kpg {

/// The module's entry: a function that returns a new player on the sound
/// device (not opened yet), owned by the caller, which gives `note` a line
/// for the debug log when the sound goes.
using SoundModuleEntry = TonePlayer*(const std::function<void(std::string_view)>& note);
inline constexpr ModuleKind<SoundModuleEntry> kSoundModule{"sound"};

/// A player that loads the sound module from `folder` at the first tone to
/// be heard and hands every call to the player it makes. When the module
/// cannot be loaded, the tones are not heard (as without a device),
/// has_device() turns false, and `report` gets one line saying why; it is
/// not tried again.
std::unique_ptr<TonePlayer> open_sound_module(const ModuleFolder& folder,
                                              std::function<void(std::string_view)> report);

}  // namespace kpg
