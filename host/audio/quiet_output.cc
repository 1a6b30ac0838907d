#include "host/audio/quiet_output.h"

#include <SDL.h>
#include <dlfcn.h>

namespace kpg {

namespace {

// The shape of ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// The guide writes nothing to SDL's log itself: what comes there is the
// drivers' chatter (the disk driver announces itself at every opening).
void drop_sdl_message(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

void silence_sdl_log() {
  // Once: a later call would write SDL's setting while a sound thread of
  // an earlier player may read it.
  static const bool silenced = (SDL_LogSetOutputFunction(drop_sdl_message, nullptr), true);
  (void)silenced;
}

void silence_alsa_messages() {
  // SDL loads ALSA itself when it picks that driver; we only look it up
  // (RTLD_NOLOAD), so nothing is loaded that SDL did not choose.
  void* library = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return;
  auto set_handler = reinterpret_cast<int (*)(AlsaErrorHandler)>(::dlsym(library, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(drop_alsa_message);
  ::dlclose(library);  // our reference only; SDL keeps its own
}

}  // namespace kpg
