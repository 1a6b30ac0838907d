// The window's icon: the launcher's artwork, drawn on a thread of its own.
//
// Drawing it takes tens of milliseconds (the province's ground is drawn
// anew), which would hold back the title by as much; the window gets it a
// moment later instead, as soon as it is ready.
#pragma once

#include <SDL.h>

#include <future>

#include "tools/guide_icon.h"

namespace kpg {

class WindowIcon {
 public:
  /// Starts drawing the icon `size` pixels square; an SDL event of type
  /// `ready_event` is pushed when it is done, to wake a waiting loop.
  WindowIcon(int size, Uint32 ready_event);
  /// Waits for the drawing, if it still runs.
  ~WindowIcon();
  WindowIcon(const WindowIcon&) = delete;
  WindowIcon& operator=(const WindowIcon&) = delete;

  /// Gives `window` the icon if it is drawn and not yet given; afterwards
  /// does nothing. Call on the thread that owns the window.
  void give_when_ready(SDL_Window* window);

 private:
  std::future<guide_icon::Image> drawing_;
};

}  // namespace kpg
