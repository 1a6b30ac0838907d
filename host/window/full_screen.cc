/*
 * Switches a window in and out of full screen in one of two ways, picked on entry by whether a
 * window manager is found. Either SDL does it, or the window's rectangle is saved and replaced by
 * the display's. The way taken is kept in by_hand_, so leaving undoes the same one.
 */
#include "host/window/full_screen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kpg {

bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;  // no manager ever named it on this server
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // A property that is not set also gives Success, with type None and no items, so type and count
  // are tested as well.
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &left, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

void FullScreen::toggle() {
  if (on_) {
    if (by_hand_) {
      SDL_SetWindowSize(window_, before_.w, before_.h);
      SDL_SetWindowPosition(window_, before_.x, before_.y);
    } else if (SDL_SetWindowFullscreen(window_, 0) != 0) {
      // on_ stays true, so the next toggle tries to leave again.
      return;
    }
    on_ = false;
    return;
  }
  by_hand_ = !has_window_manager(window_);
  if (!by_hand_) {
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) on_ = true;
    return;
  }
  SDL_Rect display{};
  const int index = SDL_GetWindowDisplayIndex(window_);
  // Nothing has been moved yet: the window stays as it was and on_ stays false.
  if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return;
  SDL_GetWindowPosition(window_, &before_.x, &before_.y);
  SDL_GetWindowSize(window_, &before_.w, &before_.h);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  on_ = true;
}

}  // namespace kpg
