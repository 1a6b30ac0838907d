// The tones on Windows' wave output (waveOut): the same square-wave
// samples and joins as the Linux hosts (host/audio/tone_stream.h), fed to
// the device a few short buffers ahead by a sound thread of their own.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "host/audio/tone_player.h"

namespace kpg {

/// A player that opens the sound device at the first tone, on its sound
/// thread, and closes it after a second of silence, so that no wait of
/// the program waits for the device and an idle guide keeps no thread
/// busy; at the end a thread caught in its driver is let go after a
/// quarter of a second. `clock` gives the host's time, and may be called
/// by that thread after the host has gone (it must hold nothing of the
/// host's); `note` is given a line for the debug log when there is no sound
/// (no device, no thread), on the thread that calls start(). Without a
/// device the tones are silent, and the device is looked for again only by
/// the first tone WaveFeed::kRetryTime after the one that found none; the
/// console keeps their timing all the same.
std::unique_ptr<TonePlayer> make_wave_tone_player(std::function<Micros()> clock,
                                                  std::function<void(std::string_view)> note);

}  // namespace kpg
