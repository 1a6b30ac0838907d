#include "host/window/window_icon.h"

namespace kpg {

void give_window_icon(SDL_Window* window) {
  // The bytes are red, green, blue, alpha in memory, whatever the byte order.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(window_icon::kRgba), window_icon::kSize,
                                         window_icon::kSize, 32, window_icon::kSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // SDL keeps a copy
  SDL_FreeSurface(surface);
}

}  // namespace kpg
