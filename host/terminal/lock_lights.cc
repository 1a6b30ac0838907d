#include "host/terminal/lock_lights.h"

#include <dlfcn.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "console/keyboard.h"
#include "host/terminal/debug_log.h"

namespace kpg {
namespace {

/// The Linux console's keyboard flags (not its lights, which a program may
/// set apart from the states).
class ConsoleLocks final : public LockLights {
 public:
  explicit ConsoleLocks(int tty) : tty_(tty) {}
  std::optional<std::uint8_t> read() override {
    char flags = 0;
    if (ioctl(tty_, KDGKBLED, &flags) != 0) return std::nullopt;
    std::uint8_t locks = kLocksKnown;
    if (flags & K_CAPSLOCK) locks |= kCapsLockOn;
    if (flags & K_NUMLOCK) locks |= kNumLockOn;
    return locks;
  }
  std::string source() const override { return "the console's keyboard flags"; }

 private:
  int tty_;
};

// The few calls of libX11 used, declared here (the library is loaded at
// run time, its headers are not needed): Display is opaque, an Atom and a
// Bool as Xlib has them.
struct Display;
using Atom = unsigned long;
using Bool = int;
using OpenDisplay = Display* (*)(const char*);
using CloseDisplay = int (*)(Display*);
using InternAtom = Atom (*)(Display*, const char*, Bool);
using QueryExtension = Bool (*)(Display*, int*, int*, int*, int*, int*);
using GetNamedIndicator = Bool (*)(Display*, Atom, int*, Bool*, void*, Bool*);
using GetIndicatorState = int (*)(Display*, unsigned, unsigned*);
using ErrorHandler = int (*)(Display*, void*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using IoErrorHandler = int (*)(Display*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using IoErrorExit = void (*)(Display*, void*);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExit, void*);
constexpr unsigned kUseCoreKeyboard = 0x0100;

/// Set by the handlers below when the server or the connection failed.
bool x_failed = false;
int quiet_error(Display*, void*) {
  x_failed = true;
  return 0;
}
int quiet_io_error(Display*) {
  x_failed = true;
  return 0;
}
// Returning instead of exiting leaves the connection dead and the program
// running: every later call on it returns at once.
void keep_running(Display*, void*) { x_failed = true; }

class XDisplayLocks final : public LockLights {
 public:
  ~XDisplayLocks() override {
    // A connection that failed is left alone: closing it would write to it.
    if (display_ && !x_failed) close_(display_);
    if (set_error_ && display_) set_error_(old_error_), set_io_error_(old_io_error_);
    if (library_) dlclose(library_);
  }

  /// Loads libX11 and connects; the reason when it cannot.
  std::string connect(const char* name) {
    library_ = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library_) return std::string("libX11 does not load: ") + dlerror();
    auto open = symbol<OpenDisplay>("XOpenDisplay");
    close_ = symbol<CloseDisplay>("XCloseDisplay");
    auto intern = symbol<InternAtom>("XInternAtom");
    auto query = symbol<QueryExtension>("XkbQueryExtension");
    auto named = symbol<GetNamedIndicator>("XkbGetNamedIndicator");
    state_ = symbol<GetIndicatorState>("XkbGetIndicatorState");
    set_error_ = symbol<SetErrorHandler>("XSetErrorHandler");
    set_io_error_ = symbol<SetIoErrorHandler>("XSetIOErrorHandler");
    // libX11 1.7 and later; without it a lost connection would end the
    // program, so the display is then asked once and let go.
    auto set_exit = symbol<SetIoErrorExitHandler>("XSetIOErrorExitHandler");
    if (!open || !close_ || !intern || !query || !named || !state_ || !set_error_ || !set_io_error_)
      return "libX11 lacks the keyboard extension's calls";
    x_failed = false;
    old_error_ = set_error_(quiet_error);
    old_io_error_ = set_io_error_(quiet_io_error);
    display_ = open(name);
    if (!display_) {
      set_error_(old_error_), set_io_error_(old_io_error_);
      return "the display does not answer";
    }
    if (set_exit) set_exit(display_, keep_running, nullptr);
    once_only_ = !set_exit;
    int opcode = 0, event = 0, error = 0, major = 1, minor = 0;
    if (!query(display_, &opcode, &event, &error, &major, &minor)) return "the display has no keyboard extension";
    // The lights by name: which modifier Num Lock sets differs from one
    // keymap to another.
    struct Light {
      const char* name;
      std::uint8_t lock;
    };
    constexpr std::array<Light, 2> kLights{{{"Caps Lock", kCapsLockOn}, {"Num Lock", kNumLockOn}}};
    for (const Light& light : kLights) {
      const Atom atom = intern(display_, light.name, 1);
      int index = -1;
      Bool on = 0;
      if (atom != 0 && named(display_, atom, &index, &on, nullptr, nullptr) && index >= 0 && index < 32)
        indicators_.push_back({1u << index, light.lock});
    }
    if (x_failed) return "the display failed";
    if (indicators_.empty()) return "the display names no Caps Lock or Num Lock indicator";
    return {};
  }

  std::optional<std::uint8_t> read() override {
    if (x_failed || !display_ || used_up_) return std::nullopt;
    unsigned state = 0;
    if (state_(display_, kUseCoreKeyboard, &state) != 0 || x_failed) {
      x_failed = true;
      return std::nullopt;
    }
    std::uint8_t locks = kLocksKnown;
    for (const Indicator& indicator : indicators_)
      if (state & indicator.bit) locks |= indicator.lock;
    if (once_only_) {
      used_up_ = true;
      close_(display_);
      display_ = nullptr;
      set_error_(old_error_), set_io_error_(old_io_error_);
    }
    return locks;
  }
  std::string source() const override { return "the X display's keyboard indicators"; }

 private:
  template <typename Function>
  Function symbol(const char* name) {
    return reinterpret_cast<Function>(dlsym(library_, name));
  }
  struct Indicator {
    unsigned bit;
    std::uint8_t lock;
  };

  void* library_ = nullptr;
  Display* display_ = nullptr;
  CloseDisplay close_ = nullptr;
  GetIndicatorState state_ = nullptr;
  SetErrorHandler set_error_ = nullptr;
  SetIoErrorHandler set_io_error_ = nullptr;
  ErrorHandler old_error_ = nullptr;
  IoErrorHandler old_io_error_ = nullptr;
  std::vector<Indicator> indicators_;
  bool once_only_ = false;
  bool used_up_ = false;
};

}  // namespace

std::unique_ptr<LockLights> LockLights::open(int tty, const char* display, DebugLog& log) {
  char flags = 0;
  if (ioctl(tty, KDGKBLED, &flags) == 0) {
    log.line("locks from the console's keyboard flags");
    return std::make_unique<ConsoleLocks>(tty);
  }
  if (!display || !*display) return nullptr;
  auto x = std::make_unique<XDisplayLocks>();
  const std::string failure = x->connect(display);
  if (!failure.empty()) {
    log.line("locks not from X display " + std::string(display) + ": " + failure);
    return nullptr;
  }
  log.line("locks from X display " + std::string(display));
  return x;
}

bool depends_on_locks(const KeyPress& key) {
  return key.key == Key::kCharacter && key.code >= 'a' && key.code <= 'z' && !(key.modifiers & kCtrlHeld);
}

KeyPress with_locks(KeyPress key, std::uint8_t locks) {
  if ((locks & kCapsLockOn) && depends_on_locks(key)) key.modifiers ^= kShiftHeld;
  key.locks = locks;
  return key;
}

std::uint8_t shift_flags_of(std::uint8_t locks) {
  std::uint8_t flags = 0;
  if (locks & kCapsLockOn) flags |= kCapsLockFlag;
  if (locks & kNumLockOn) flags |= kNumLockFlag;
  return flags;
}

}  // namespace kpg
