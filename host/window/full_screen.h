// Full screen on a desktop with or without a window manager.
//
// SDL asks the window manager for full screen and, without waiting for an
// answer, takes the display's size as the window's. With no manager on the
// X display nobody answers: the window keeps its size while SDL draws for
// the whole display, and the picture comes out cut off. There the window
// is moved and sized to cover the display itself, which X does at once
// when no manager stands between.
#pragma once

#include <SDL.h>

namespace kpg {

class FullScreen {
 public:
  explicit FullScreen(SDL_Window* window) : window_(window) {}

  /// Between full screen and the window as it was.
  void toggle();
  bool on() const { return on_; }

 private:
  SDL_Window* window_;
  bool on_ = false;
  bool by_hand_ = false;  ///< covering the display by the window's own size
  SDL_Rect before_{};     ///< the window's place before, when by hand
};

/// Whether a window manager runs for `window`'s display: always on drivers
/// other than X11, where the compositor is the manager; on X11, whether a
/// manager announces itself on the root window, as they all do.
bool has_window_manager(SDL_Window* window);

}  // namespace kpg
