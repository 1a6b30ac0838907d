// Whether a display answers at all, asked with a time limit.
//
// Opening a display waits on its server: libX11's connection setup and the
// Wayland library's first round trip block until the server replies, with
// no time limit. A forwarded display whose tunnel is gone, a server that is
// stopped, or a stranger listening on the socket leaves them waiting for
// ever, and the guide with them before its window exists. So each is first
// tried on a thread of its own, and one that is silent past the limit is
// not tried again: that thread is left where it is and the process goes on.
#pragma once

#include <chrono>
#include <string>

namespace kpg {

enum class DisplayAnswer {
  kAnswered,  ///< it set up a connection (and has been let go)
  kRefused,   ///< nothing listens, or it said no: opening it fails at once
  kSilent,    ///< it did not answer within the limit
};

/// How long a display may take to answer before it is given up: a display
/// over a slow network answers in well under a second.
inline constexpr std::chrono::milliseconds kDisplayAnswerLimit{5000};

/// Tries the X display named by DISPLAY.
DisplayAnswer x_display_answer(std::chrono::milliseconds limit = kDisplayAnswerLimit);
/// Tries the Wayland display named by WAYLAND_DISPLAY (its library loaded
/// at run time, as SDL loads it); kRefused when the library is missing.
DisplayAnswer wayland_display_answer(std::chrono::milliseconds limit = kDisplayAnswerLimit);

/// "the display X did not answer in 5 s", for the reports.
std::string silent_display_text(const std::string& display, std::chrono::milliseconds limit = kDisplayAnswerLimit);

}  // namespace kpg
