// The icon a window gives the desktop, read from the X display as the
// desktop reads it, for the window tests of both windows' hosts.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace kpg::testing {

// Width, height, then 0xAARRGGBB pixels row after row, for each size the
// window gives; empty while there is none.
inline std::vector<unsigned long> window_icon(const std::string& display, const std::string& window_id) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return {};
  std::vector<unsigned long> icon;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, std::stoul(window_id), XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    icon.assign(items, items + count);
  }
  if (data) XFree(data);
  XCloseDisplay(x);
  return icon;
}

}  // namespace kpg::testing
