#include "host/window/window_icon.h"

#include <chrono>

namespace kpg {

WindowIcon::WindowIcon(int size, Uint32 ready_event)
    : drawing_(std::async(std::launch::async, [size, ready_event] {
        guide_icon::Image image = guide_icon::draw(size);
        SDL_Event event{};
        event.type = ready_event;
        SDL_PushEvent(&event);
        return image;
      })) {}

WindowIcon::~WindowIcon() {
  if (drawing_.valid()) drawing_.wait();
}

void WindowIcon::give_when_ready(SDL_Window* window) {
  if (!drawing_.valid() || drawing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  guide_icon::Image image = drawing_.get();
  // The bytes are red, green, blue, alpha in memory, whatever the byte order.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.size, image.size, 32,
                                                            image.size * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // SDL keeps a copy
  SDL_FreeSurface(surface);
}

}  // namespace kpg
