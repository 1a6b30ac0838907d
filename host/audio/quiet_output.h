// Keeping the sound libraries off the terminal.
//
// The guide owns the whole terminal, and the libraries below the sound
// device write their complaints to standard error: a machine without a
// sound card gets a dozen lines of ALSA configuration errors when the
// device is opened, and underruns are reported while it plays. A missing
// or struggling device is not worth a garbled screen, so these are
// silenced; the player reports through has_device() instead.
#pragma once

namespace kpg {

/// Sends standard error to the null device while it lives. Only for short
/// stretches (the opening or closing of the sound device) while no other
/// thread writes to standard error: the redirection is for the whole
/// process.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

/// If the ALSA library is loaded, gives it an error handler that drops
/// every message (its default one prints to standard error).
void silence_alsa_messages();

}  // namespace kpg
