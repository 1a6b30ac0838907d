#include "host/window/lock_state.h"

#include "console/keyboard.h"

// Last: Xlib's macros (KeyPress, None) would clash with the guide's names.
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace kpg {

std::optional<std::uint8_t> x11_lock_flags(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* display = info.info.x11.display;
  // The lights by name: which modifier Num Lock sets differs from one
  // keymap to another, and Scroll Lock usually sets none.
  struct Light {
    const char* name;
    std::uint8_t flag;
  };
  constexpr Light kLights[] = {
      {"Caps Lock", kCapsLockFlag}, {"Num Lock", kNumLockFlag}, {"Scroll Lock", kScrollLockFlag}};
  std::uint8_t flags = 0;
  bool answered = false;
  for (const Light& light : kLights) {
    const Atom name = XInternAtom(display, light.name, True);
    Bool on = False;
    if (name == None || !XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr)) continue;
    answered = true;
    if (on) flags |= light.flag;
  }
  if (!answered) return std::nullopt;
  return flags;
}

}  // namespace kpg
