#include "host/window/display_answer.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// Last: Xlib's macros (None, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace kpg {
namespace {

struct Attempt {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool answered = false;
};

// Runs `open` (which must let go of what it opened) on a thread that
// outlives this call when the display keeps it waiting; the state it
// reports to is shared, so a late answer finds it still there.
DisplayAnswer attempt(std::function<bool()> open, std::chrono::milliseconds limit) {
  auto shared = std::make_shared<Attempt>();
  try {
    std::thread([shared, open = std::move(open)] {
      const bool answered = open();
      std::lock_guard hold(shared->lock);
      shared->finished = true;
      shared->answered = answered;
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: try it here, as SDL would have.
    return open() ? DisplayAnswer::kAnswered : DisplayAnswer::kRefused;
  }
  std::unique_lock hold(shared->lock);
  if (!shared->done.wait_for(hold, limit, [&] { return shared->finished; })) return DisplayAnswer::kSilent;
  return shared->answered ? DisplayAnswer::kAnswered : DisplayAnswer::kRefused;
}

}  // namespace

DisplayAnswer x_display_answer(std::chrono::milliseconds limit) {
  return attempt(
      [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        XCloseDisplay(display);
        return true;
      },
      limit);
}

DisplayAnswer wayland_display_answer(std::chrono::milliseconds limit) {
  // Never unloaded: a thread left waiting may still be inside it.
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return DisplayAnswer::kRefused;
  using Connect = void* (*)(const char*);
  using RoundTrip = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(library, "wl_display_connect"));
  auto round_trip = reinterpret_cast<RoundTrip>(dlsym(library, "wl_display_roundtrip"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "wl_display_disconnect"));
  if (!connect || !round_trip || !disconnect) return DisplayAnswer::kRefused;
  return attempt(
      [=] {
        void* display = connect(nullptr);
        if (!display) return false;
        const bool answered = round_trip(display) >= 0;
        disconnect(display);
        return answered;
      },
      limit);
}

std::string silent_display_text(const std::string& display, std::chrono::milliseconds limit) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit.count()) / 1000);
  return "the display " + display + " did not answer in " + seconds + " s";
}

}  // namespace kpg
