// The lock keys' states at start, as the desktop's keyboard has them.
//
// SDL learns them only when its window is given the keyboard, which a
// window manager may do well after the window appears; the X server knows
// them at once, so on X11 they are asked of it and nothing waits.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace kpg {

/// The lock flags (kCapsLockFlag, kNumLockFlag, kScrollLockFlag) of the
/// keyboard's Caps Lock, Num Lock and Scroll Lock lights on the X server
/// that shows `window`; nullopt when the window is not on X11 or the
/// server's keyboard extension does not answer.
std::optional<std::uint8_t> x11_lock_flags(SDL_Window* window);

}  // namespace kpg
