/*
 * Raises one flag once the watched X11 window is gone, from either of two signs: an X error that
 * names the window, or a DestroyNotify that SDL passes on. The state lies at file level because
 * Xlib calls its error handler with no pointer to an object. Errors reach on_x_error by
 * themselves, but the events must be handed to look_at.
 */
#include "host/window/destroyed_window_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace kpg {
namespace {

std::atomic<unsigned long> watched_window{0};
std::atomic<bool> window_destroyed{false};
XErrorHandler replaced_handler = nullptr;
bool installed = false;

int on_x_error(Display* display, XErrorEvent* error) {
  const unsigned long window = watched_window.load();
  const bool on_gone_window = (error->error_code == BadWindow || error->error_code == BadDrawable) &&
                              window != 0 && error->resourceid == window;
  // Once the flag is up, every later X error is swallowed too, whichever resource it names.
  if (on_gone_window || window_destroyed.load()) {
    window_destroyed = true;
    return 0;
  }
  return replaced_handler ? replaced_handler(display, error) : 0;
}

}  // namespace

DestroyedWindowWatch::DestroyedWindowWatch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched_window = info.info.x11.window;
  window_destroyed = false;
  replaced_handler = XSetErrorHandler(on_x_error);
  installed = true;
  // SDL leaves these events off by default, and look_at would then see none.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

DestroyedWindowWatch::~DestroyedWindowWatch() {
  if (!installed) return;
  XSetErrorHandler(replaced_handler);
  installed = false;
  watched_window = 0;
}

void DestroyedWindowWatch::look_at(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched_window.load()) window_destroyed = true;
}

bool DestroyedWindowWatch::destroyed() const { return window_destroyed.load(); }

}  // namespace kpg
