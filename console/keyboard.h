// The keyboard as the program sees it: a queue of key texts and the
// shift-state byte that decides what a key press means.
//
// A key text is what poll_key returns: one character (13 Enter, 27 Esc,
// 1..26 Ctrl with a letter), or NUL followed by the key's scan code for an
// extended key (NUL "H" up, NUL "P" down, NUL "M" right, NUL "K" left).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/keys.h"

namespace kpg {

/// Bits of the shift-state byte.
enum ShiftFlag : std::uint8_t {
  kRightShiftFlag = 0x01,
  kLeftShiftFlag = 0x02,
  kCtrlFlag = 0x04,
  kAltFlag = 0x08,
  kScrollLockFlag = 0x10,
  kNumLockFlag = 0x20,
  kCapsLockFlag = 0x40,
  kInsertFlag = 0x80,
};

/// What a key press puts in the queue.
struct QueuedKey {
  std::string text;    ///< the key text; empty for Ctrl+Break's entry
  bool is_break = false;
  friend bool operator==(const QueuedKey&, const QueuedKey&) = default;
};

/// Translates one press through the shift-state byte, as the PC keyboard
/// routine does, and updates the byte (held-key bits, lock toggles).
/// Returns what enters the queue: nothing for Shift, Ctrl or Alt alone, the
/// lock keys, or a combination that gives no code.
std::optional<QueuedKey> translate_key(const KeyPress& press, std::uint8_t& shift_flags);

class Keyboard {
 public:
  /// Room of the type-ahead queue; a press beyond it is dropped.
  static constexpr std::size_t kCapacity = 15;

  explicit Keyboard(std::uint8_t shift_flags = 0) : shift_flags_(shift_flags) {}

  /// A press from the host: translated with the byte as it is now. A
  /// press with its lock states known first turns the byte's Caps Lock and
  /// Num Lock bits round where those states changed since the last such
  /// press, as the lock key's own press would have (the first sets only
  /// the baseline); the byte, which the program may have written, stays
  /// the truth, as on the PC. A lock key pressed alone is then only that
  /// change.
  void press(const KeyPress& key);
  /// The oldest key text, skipping Ctrl+Break entries; empty when none.
  std::string take();
  /// The oldest entry as it is, Ctrl+Break included (for the line editor).
  std::optional<QueuedKey> take_entry();
  void flush() { queue_.clear(); }
  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }

  std::uint8_t shift_flags() const { return shift_flags_; }
  void set_shift_flags(std::uint8_t flags) { shift_flags_ = flags; }

 private:
  std::deque<QueuedKey> queue_;
  std::uint8_t shift_flags_;
  std::uint8_t reported_locks_ = 0;  ///< LockState of the last press that had them
};

}  // namespace kpg
