// The X display's Caps Lock and Num Lock indicators, followed on a thread
// of its own: libX11 is loaded there (with dlopen: its headers give the
// types, nothing is linked), the connection is made there, and the
// keyboard extension's indicator events are heard there as they come. The
// program only ever reads what the thread found, so no wait of the
// program's waits for the display: not one that never answers, answers
// garbage, is far away, or is stopped in the middle of the run. The thread
// is never joined; what it works on lives as long as either side needs it.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/terminal/lock_lights.h"

// Last: Xlib's macros (KeyPress, None, Bool) would clash with the guide's
// names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace kpg {
namespace {

using Clock = std::chrono::steady_clock;

/// What the program and the watcher thread share.
struct Shared {
  enum class Stage { kConnecting, kFollowing, kFailed };

  explicit Shared(std::string name) : display(std::move(name)), opened(Clock::now()) {}
  ~Shared() {
    for (int fd : {changes[0], changes[1], quit[0], quit[1]})
      if (fd >= 0) close(fd);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  bool make_pipes() { return pipe2(changes, O_CLOEXEC | O_NONBLOCK) == 0 && pipe2(quit, O_CLOEXEC | O_NONBLOCK) == 0; }
  void wake() {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(changes[1], &byte, 1);  // a full pipe already wakes
  }
  /// Gives up a display that has not answered in its time. Lock held.
  void give_up_if_late() {
    if (stage != Stage::kConnecting) return;
    const auto waited = Clock::now() - opened;
    if (!connected && waited >= LockLights::kDisplayAnswer) {
      stage = Stage::kFailed;
      notes.push_back("locks not from X display " + display + ": no answer in " +
                      std::to_string(LockLights::kDisplayAnswer.count()) + " ms");
    } else if (connected && waited >= LockLights::kDisplayStates) {
      stage = Stage::kFailed;
      notes.push_back("locks not from X display " + display + ": no keyboard state in " +
                      std::to_string(LockLights::kDisplayStates.count()) + " ms");
    }
  }
  /// The watcher's news that the display took the connection; false when
  /// it was given up meanwhile.
  bool connect() {
    std::lock_guard<std::mutex> guard(lock);
    give_up_if_late();
    if (stage == Stage::kFailed || quit_asked) return false;
    connected = true;
    return true;
  }
  /// The watcher's news of the states; false when nobody follows them any
  /// more (given up, or the program let go): the watcher ends.
  bool publish(std::uint8_t states) {
    std::lock_guard<std::mutex> guard(lock);
    if (quit_asked) return false;
    give_up_if_late();
    if (stage == Stage::kFailed) return false;
    if (stage == Stage::kConnecting) notes.push_back("locks from X display " + display);
    const bool changed = stage == Stage::kConnecting || states != locks;
    stage = Stage::kFollowing;
    locks = states;
    if (changed) wake();
    return true;
  }
  /// The watcher's failure: told once, before or after the first answer.
  void fail(const std::string& why) {
    std::lock_guard<std::mutex> guard(lock);
    give_up_if_late();
    if (stage == Stage::kFailed) return;
    notes.push_back((stage == Stage::kConnecting ? "locks not from X display " : "locks no longer from X display ") +
                    display + ": " + why);
    stage = Stage::kFailed;
    wake();
  }

  const std::string display;
  const Clock::time_point opened;
  int changes[2] = {-1, -1};  ///< the watcher writes a byte at news; the program polls
  int quit[2] = {-1, -1};     ///< the program writes a byte when it lets go
  std::atomic<bool> lost{false};  ///< libX11 found the connection broken

  std::mutex lock;  ///< guards the fields below
  Stage stage = Stage::kConnecting;
  bool connected = false;  ///< the display answered the connection's setup
  std::uint8_t locks = 0;
  std::vector<std::string> notes;
  bool quit_asked = false;
};

/// The calls of libX11 used, found in the library loaded at run time.
struct XLibrary {
  decltype(&XInitThreads) init_threads = nullptr;
  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XCloseDisplay) close_display = nullptr;
  decltype(&XConnectionNumber) connection_number = nullptr;
  decltype(&XPending) pending = nullptr;
  decltype(&XNextEvent) next_event = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
  decltype(&XSetIOErrorExitHandler) set_io_error_exit_handler = nullptr;
  decltype(&XkbQueryExtension) query_extension = nullptr;
  decltype(&XkbGetNamedIndicator) get_named_indicator = nullptr;
  decltype(&XkbGetIndicatorState) get_indicator_state = nullptr;
  decltype(&XkbSelectEvents) select_events = nullptr;

  /// Loads the library (never unloaded: a thread left in it may still run
  /// there); the reason when it cannot be had.
  std::string load() {
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return std::string("libX11 does not load: ") + dlerror();
    auto find = [library](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    // The exit handler came with libX11 1.7: without it a lost connection
    // would end the program, which a watcher must never do.
    if (!find(init_threads, "XInitThreads") || !find(open_display, "XOpenDisplay") ||
        !find(close_display, "XCloseDisplay") || !find(connection_number, "XConnectionNumber") ||
        !find(pending, "XPending") || !find(next_event, "XNextEvent") || !find(intern_atom, "XInternAtom") ||
        !find(set_error_handler, "XSetErrorHandler") || !find(set_io_error_handler, "XSetIOErrorHandler") ||
        !find(set_io_error_exit_handler, "XSetIOErrorExitHandler") ||
        !find(query_extension, "XkbQueryExtension") || !find(get_named_indicator, "XkbGetNamedIndicator") ||
        !find(get_indicator_state, "XkbGetIndicatorState") || !find(select_events, "XkbSelectEvents"))
      return "libX11 lacks calls the locks need (1.7 or later has them)";
    return {};
  }
};

// libX11's error handlers are the process's; this thread is the terminal
// program's only use of X, and none of them may print or exit.
int ignore_error(Display*, XErrorEvent*) { return 0; }
int ignore_io_error(Display*) { return 0; }
// Returning instead of exiting leaves the connection dead and the thread
// running: every later call on it returns at once.
void connection_lost(Display*, void* shared) { static_cast<Shared*>(shared)->lost = true; }

struct Indicator {
  unsigned bit;
  std::uint8_t lock;
};

std::uint8_t locks_of(unsigned state, const std::vector<Indicator>& indicators) {
  std::uint8_t locks = kLocksKnown;
  for (const Indicator& indicator : indicators)
    if (state & indicator.bit) locks |= indicator.lock;
  return locks;
}

/// The watcher thread: connects, tells the states, then every change,
/// until the program lets go, the display fails or it is given up for
/// taking too long before the first answer.
void follow(const std::shared_ptr<Shared>& shared) {
  // Signals go to the program's threads, whose handlers expect them; a
  // fault here is still this thread's.
  sigset_t asynchronous;
  sigfillset(&asynchronous);
  for (int fatal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigdelset(&asynchronous, fatal);
  pthread_sigmask(SIG_BLOCK, &asynchronous, nullptr);

  XLibrary x;
  if (const std::string failure = x.load(); !failure.empty()) return shared->fail(failure);
  x.init_threads();
  x.set_error_handler(ignore_error);
  x.set_io_error_handler(ignore_io_error);
  Display* display = x.open_display(shared->display.c_str());
  if (!display) return shared->fail("the display does not answer");
  x.set_io_error_exit_handler(display, connection_lost, shared.get());
  // A connection that failed is left alone: closing it would write to it.
  auto leave = [&] {
    if (!shared->lost) x.close_display(display);
  };
  if (!shared->connect()) return leave();
  auto fail = [&](const std::string& why) {
    shared->fail(why);
    leave();
  };

  int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!x.query_extension(display, &opcode, &event_base, &error_base, &major, &minor))
    return fail(shared->lost ? "the display failed" : "the display has no keyboard extension");
  // The lights by name: which modifier Num Lock sets differs from one
  // keymap to another.
  struct Light {
    const char* name;
    std::uint8_t lock;
  };
  constexpr std::array<Light, 2> kLights{{{"Caps Lock", kCapsLockOn}, {"Num Lock", kNumLockOn}}};
  std::vector<Indicator> indicators;
  for (const Light& light : kLights) {
    const Atom atom = x.intern_atom(display, light.name, True);
    int index = -1;
    Bool on = False;
    if (atom != 0 && x.get_named_indicator(display, atom, &index, &on, nullptr, nullptr) && index >= 0 && index < 32)
      indicators.push_back({1u << index, light.lock});
  }
  if (shared->lost) return fail("the display failed");
  if (indicators.empty()) return fail("the display names no Caps Lock or Num Lock indicator");
  // Asked for the events first, so that no change falls between the state
  // read and the first event.
  x.select_events(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
  unsigned state = 0;
  if (x.get_indicator_state(display, XkbUseCoreKbd, &state) != Success || shared->lost)
    return fail("the display failed");
  if (!shared->publish(locks_of(state, indicators))) return leave();

  const int connection = x.connection_number(display);
  for (;;) {
    pollfd ready[2] = {{connection, POLLIN, 0}, {shared->quit[0], POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return fail("cannot wait for the display");
    }
    if (ready[1].revents) return leave();
    while (!shared->lost && x.pending(display) > 0) {
      XEvent event;
      x.next_event(display, &event);
      if (event.type != event_base) continue;
      const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
      if (xkb.any.xkb_type != XkbIndicatorStateNotify) continue;
      if (!shared->publish(locks_of(xkb.indicators.state, indicators))) return leave();
    }
    if (shared->lost) return shared->fail("the display closed");
  }
}

class XIndicators final : public LockLights {
 public:
  explicit XIndicators(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~XIndicators() override {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->quit_asked = true;
    const char byte = 1;
    if (shared_->quit[1] >= 0) {
      [[maybe_unused]] ssize_t written = write(shared_->quit[1], &byte, 1);
    }
  }
  XIndicators(const XIndicators&) = delete;
  XIndicators& operator=(const XIndicators&) = delete;

  std::optional<std::uint8_t> read() override {
    char bytes[64];
    while (shared_->changes[0] >= 0 && ::read(shared_->changes[0], bytes, sizeof bytes) > 0) {
    }
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->give_up_if_late();
    if (shared_->stage != Shared::Stage::kFollowing) return std::nullopt;
    return shared_->locks;
  }
  bool failed() override {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->give_up_if_late();
    return shared_->stage == Shared::Stage::kFailed;
  }
  int changes_fd() const override { return shared_->changes[0]; }
  std::vector<std::string> take_notes() override {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return std::exchange(shared_->notes, {});
  }
  std::string source() const override { return "the X display's keyboard indicators"; }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<LockLights> follow_x_indicators(const std::string& display) {
  auto shared = std::make_shared<Shared>(display);
  auto lights = std::make_unique<XIndicators>(shared);
  if (!shared->make_pipes()) {
    shared->fail("no pipe for its news");
    return lights;
  }
  try {
    std::thread([shared] { follow(shared); }).detach();
  } catch (const std::system_error& refusal) {
    shared->fail(std::string("no thread to follow it (") + refusal.what() + ")");
  }
  return lights;
}

}  // namespace kpg
