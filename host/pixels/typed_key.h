// What a key types, for the hosts that see both where a key is and what
// the user's layout types there (the window, the web page), as a PC with
// a keyboard driver for that layout typed it.
//
// The keys that print nothing (arrows, keypad, Enter, Esc, function keys)
// go by place. A key whose layout types a letter gives that letter, with
// the Shift, Ctrl and Alt held, so that the console's Shift and Caps Lock
// rule decides its case; with Ctrl or Alt any other printing key goes by
// place, since the PC's control and Alt codes belong to places; otherwise
// it types the layout's character as the US key that types it (Shift
// included) or as its code-page-437 glyph. A character the guide cannot
// show, and a dead key or a key the layout types nothing with, type
// nothing: the guide would otherwise type a key the user never chose.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/keys.h"

namespace kpg {

/// The press for a key at `place` (the press the US board gives there
/// without Shift; none where the host does not know the key, as for text
/// typed apart from a key), whose layout types `layout_text` (UTF-8: one
/// character; empty where the host cannot tell, which leaves the key to its
/// place; a key's name such as "Dead" types nothing), with `held`
/// (kShiftHeld, kCtrlHeld, kAltHeld; AltGr is none of them). None: the key
/// types nothing.
std::optional<KeyPress> typed_key(std::optional<KeyPress> place, std::string_view layout_text, std::uint8_t held);

}  // namespace kpg
