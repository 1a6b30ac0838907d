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
#include <string_view>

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

/// Character codes of key texts that do something other than type.
enum KeyCode : std::uint8_t {
  kCtrlCCode = 3,
  kBackspaceCode = 8,
  kTabCode = 9,
  kCtrlEnterCode = 10,
  kEnterCode = 13,
  kEscapeCode = 27,  ///< also Ctrl+[
  kCtrlBackslashCode = 28,
  kCtrlRightBracketCode = 29,
  kCtrl6Code = 30,
  kCtrlMinusCode = 31,
  kCtrlBackspaceCode = 127,
};

/// Scan codes: the second character of an extended key's text. Where a
/// name stands for a block (F1 to F10, Alt with 1 to 9, F11 and F12), the
/// others follow it one by one.
enum ScanCode : std::uint8_t {
  kCtrl2Scan = 3,
  kShiftTabScan = 15,
  kF1Scan = 59,
  kHomeScan = 71,
  kUpScan = 72,
  kPageUpScan = 73,
  kLeftScan = 75,
  kRightScan = 77,
  kEndScan = 79,
  kDownScan = 80,
  kPageDownScan = 81,
  kInsertScan = 82,
  kDeleteScan = 83,
  kShiftF1Scan = 84,
  kCtrlF1Scan = 94,
  kAltF1Scan = 104,
  kCtrlLeftScan = 115,
  kCtrlRightScan = 116,
  kCtrlEndScan = 117,
  kCtrlPageDownScan = 118,
  kCtrlHomeScan = 119,
  kAlt1Scan = 120,
  kAlt0Scan = 129,
  kAltMinusScan = 130,
  kAltEqualsScan = 131,
  kCtrlPageUpScan = 132,
  kF11Scan = 133,
  kShiftF11Scan = 135,
  kCtrlF11Scan = 137,
  kAltF11Scan = 139,
  kCtrlUpScan = 141,
  kCtrlDownScan = 145,
  kCtrlInsertScan = 146,
  kCtrlDeleteScan = 147,
};

/// The key text of one character.
inline std::string key_text(KeyCode code) { return std::string(1, static_cast<char>(code)); }
/// The key text of an extended key: NUL and its scan code.
inline std::string key_text(ScanCode scan) { return std::string{'\0', static_cast<char>(scan)}; }
/// The scan code of an extended key's text; nullopt for any other text.
inline std::optional<std::uint8_t> scan_code_of(std::string_view text) {
  if (text.size() != 2 || text[0] != '\0') return std::nullopt;
  return static_cast<std::uint8_t>(text[1]);
}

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
