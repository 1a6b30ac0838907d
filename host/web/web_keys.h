// The page's keyboard as the PC's: browser key events to key presses.
//
// Keys are found by their place (KeyboardEvent.code), as the window finds
// them by scan code, and what a printing key types follows the layout
// (KeyboardEvent.key) by the rule the window follows too
// (host/pixels/typed_key.h): on a French layout the key labelled M is M.
// Caps Lock and Num Lock are the browser's real states, told to the
// console as presses of the lock keys whenever they change, so the
// shift-state byte decides the case of letters as on the PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace kpg {

/// One keydown as the page saw it.
struct BrowserKey {
  std::string_view code;  ///< KeyboardEvent.code: "KeyA", "ArrowDown", "Numpad7"
  std::string_view key;   ///< KeyboardEvent.key, UTF-8: "a", "é", "ArrowDown", "Dead"
  bool shift = false, ctrl = false, alt = false;
  bool caps_lock = false;  ///< getModifierState("CapsLock") during the event
  bool num_lock = false;   ///< getModifierState("NumLock")
  bool repeat = false;     ///< the key is held down
};

/// The press a key stands for, with the Shift, Ctrl and Alt held; none for
/// keys the PC keyboard lacked, Pause without Ctrl (Ctrl+Pause is
/// Ctrl+Break), and repeats of the keys that act once however long they
/// are held (Shift, Ctrl, Alt and the lock keys alone).
std::optional<KeyPress> key_press_for(const BrowserKey& event);

/// Turns browser key events into presses while keeping the lock states in
/// step with the browser's: the states start off, as the console's byte
/// does, and each change the browser shows comes first as a press of that
/// lock key. A press of a lock key itself toggles its state once, whatever
/// the browser reports during that event.
class BrowserKeyboard {
 public:
  std::vector<KeyPress> presses_for(const BrowserKey& event);
  bool caps_lock() const { return caps_lock_; }
  bool num_lock() const { return num_lock_; }

 private:
  bool caps_lock_ = false;
  bool num_lock_ = false;
};

}  // namespace kpg
