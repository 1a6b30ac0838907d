#include "host/terminal/lock_lights.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include "console/keyboard.h"
#include "host/terminal/debug_log.h"

namespace kpg {
namespace {

/// The Linux console's keyboard flags (not its lights, which a program may
/// set apart from the states). The console tells of no change, so they are
/// read at each wait and before each batch of keys, which costs a call.
class ConsoleLocks final : public LockLights {
 public:
  explicit ConsoleLocks(int tty) : tty_(tty) {}
  std::optional<std::uint8_t> read() override {
    if (failed_) return std::nullopt;
    char flags = 0;
    if (ioctl(tty_, KDGKBLED, &flags) != 0) {
      failed_ = true;
      return std::nullopt;
    }
    std::uint8_t locks = kLocksKnown;
    if (flags & K_CAPSLOCK) locks |= kCapsLockOn;
    if (flags & K_NUMLOCK) locks |= kNumLockOn;
    return locks;
  }
  bool failed() override { return failed_; }
  std::string source() const override { return "the console's keyboard flags"; }

 private:
  int tty_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<LockLights> LockLights::open(int tty, const char* display, DebugLog& log) {
  char flags = 0;
  if (ioctl(tty, KDGKBLED, &flags) == 0) {
    log.line("locks from the console's keyboard flags");
    return std::make_unique<ConsoleLocks>(tty);
  }
  if (!display || !*display) return nullptr;
  return follow_x_indicators(display);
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
