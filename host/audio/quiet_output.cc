#include "host/audio/quiet_output.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kpg {

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ < 0) return;
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

namespace {

// The shape of ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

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
