// A sound module of this build (it carries the build's mark, so the loader
// takes it as the guide's own) that fails as it is loaded, for the tests of
// how the guide ends when it crashes: it faults in its constructor, at the
// first tone. KPG_TEST_FAULT says how: "segv" (the default), "bus" (a read
// past the end of a mapped file, as a library cut short gives), "fpe",
// "ill", "abrt", "thread" (a segmentation fault on a thread of its own), or
// "chatter": no fault, only a complaint on standard error, as a sound
// library gives when it cannot make its folder, and no tones;
// "chatter-then-segv": the complaint, then a segmentation fault.
// Built with the tests only, never installed.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/audio/sound_module.h"
#include "host/modules/module_export.h"

namespace {

int* volatile nowhere = nullptr;
volatile int one = 1;  // both unknown to the compiler, so that it divides
volatile int zero = 0;

void write_nowhere() { *nowhere = 1; }

void* fault_on_thread(void*) {
  write_nowhere();
  return nullptr;
}

void read_past_the_end() {
  const int empty = memfd_create("cut short", MFD_CLOEXEC);
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, empty, 0);
  if (page != MAP_FAILED) {
    [[maybe_unused]] volatile char byte = *static_cast<volatile char*>(page);
  }
}

__attribute__((constructor)) void fail_at_load() {
  const char* how = std::getenv("KPG_TEST_FAULT");
  if (how == nullptr || std::strcmp(how, "segv") == 0) {
    write_nowhere();
  } else if (std::strcmp(how, "bus") == 0) {
    read_past_the_end();
  } else if (std::strcmp(how, "fpe") == 0) {
#if defined(__x86_64__) || defined(__i386__)
    [[maybe_unused]] volatile int quotient = one / zero;
#else
    std::raise(SIGFPE);  // elsewhere a division by zero does not trap
#endif
  } else if (std::strcmp(how, "ill") == 0) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_trap();
#else
    std::raise(SIGILL);
#endif
  } else if (std::strcmp(how, "abrt") == 0) {
    std::abort();
  } else if (std::strncmp(how, "chatter", 7) == 0) {
    std::fputs("sound library: cannot create its folder\n", stderr);
    if (std::strcmp(how, "chatter-then-segv") == 0) write_nowhere();
  } else if (std::strcmp(how, "thread") == 0) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, fault_on_thread, nullptr) == 0) pthread_join(thread, nullptr);
  }
}

kpg::TonePlayer* no_player(const std::function<void(std::string_view)>&) { return nullptr; }

}  // namespace

KPG_MODULE_EXPORT(kpg::kSoundModule, no_player);
