// Noticing that another program destroyed the window.
//
// A window manager asks a window to close (SDL reports it as a quit), but a
// tool such as `xdotool windowclose` destroys it outright. SDL does not
// report that, and its next request on the window fails; Xlib's default
// handler of such an error prints it and ends the process with status 1.
// The guide treats a destroyed window as a closed one: the failures on it
// are swallowed and the destruction ends the run as a close does.
#pragma once

#include <SDL.h>

namespace kpg {

class DestroyedWindowWatch {
 public:
  /// Watches `window` when it is shown through X11 (nothing to do on other
  /// drivers). One watch at a time in a process: Xlib's error handler is
  /// the process's.
  explicit DestroyedWindowWatch(SDL_Window* window);
  /// Puts the error handler it replaced back.
  ~DestroyedWindowWatch();
  DestroyedWindowWatch(const DestroyedWindowWatch&) = delete;
  DestroyedWindowWatch& operator=(const DestroyedWindowWatch&) = delete;

  /// Looks at a window-system event (SDL_SYSWMEVENT, which the watch turns
  /// on): the window's destruction is one.
  void look_at(const SDL_Event& event);
  /// Whether the window has been destroyed by someone else.
  bool destroyed() const;
};

}  // namespace kpg
