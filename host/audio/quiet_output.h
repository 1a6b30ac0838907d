// Keeping the sound libraries off the terminal.
//
// The guide owns the whole terminal, and the libraries below the sound
// device write their complaints to standard error: a machine without a
// sound card gets a dozen lines of ALSA configuration errors when the
// device is opened. A missing or struggling device is not worth a garbled
// screen, so each library's own channel for its messages is given a
// handler that drops them; standard error itself is left alone, for the
// messages of the guide's other threads. The player reports through
// has_device() instead.
#pragma once

namespace kpg {

/// Drops every message SDL logs (the guide logs none of its own there).
/// Call before SDL's audio code runs, on the thread that starts it.
void silence_sdl_log();

/// If the ALSA library is loaded, gives it an error handler that drops
/// every message (its default one prints to standard error).
void silence_alsa_messages();

}  // namespace kpg
