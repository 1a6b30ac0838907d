// The window's icon: the launcher's artwork, drawn when the guide is built
// (tools/make_icon_source), so that a start spends nothing on it.
#pragma once

#include <SDL.h>

namespace kpg {

namespace window_icon {
/// The icon's pixels, `kSize` square, row after row from the top, four
/// bytes a pixel: red, green, blue, alpha (not premultiplied).
extern const int kSize;
extern const unsigned char kRgba[];
}  // namespace window_icon

/// Gives `window` the icon. Call on the thread that owns the window.
void give_window_icon(SDL_Window* window);

}  // namespace kpg
