// What a terminal sends, turned into key presses.
//
// A terminal sends characters and escape sequences, not key presses: a
// small letter is that key alone, a capital one that key with Shift, a
// control byte 1-26 Ctrl with a letter, ESC and a character Alt with it,
// and the grey keys arrive as CSI or SS3 sequences in the dialects of
// xterm, rxvt, the Linux console and VT220 keypads (with xterm's
// ";modifier" parameter, and the CSI u form of extended key reports).
// The known sequences are rows of one table, searched in order, so another
// dialect's form is a row more rather than a branch.
// Decoding is a pure function of the bytes so that it can be tested from
// a table. The sequences are cut by the scanner the start-up answers use
// too (control_sequence.h), so the keys are the same however the bytes
// arrive in pieces.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace kpg {

struct DecodedInput {
  std::vector<KeyPress> keys;
  /// Bytes taken. The rest, with `complete` false, is the start of a
  /// sequence (ESC alone, ESC [ 1 ;, part of a UTF-8 character) whose
  /// remainder may still be on its way.
  std::size_t used = 0;
};

/// Decodes `bytes` into key presses. With `complete` true nothing more is
/// coming: ESC alone is the Esc key, ESC [ and ESC O are Alt with that
/// character, and a sequence cut short is dropped. Sequences the decoder
/// does not know (mouse and focus reports, terminal answers, F13 and up)
/// are dropped whole, and so are the string answers a terminal may send
/// late (ESC P >, ESC P and a digit, ESC _ G, ESC ] and a digit, up to ST
/// or BEL, or broken off by the next ESC). Characters beyond ASCII become
/// Key::kGlyph with their code-page-437 code, decoded as UTF-8 when `utf8`
/// is true and as Latin-1 otherwise; characters the code page lacks are
/// dropped.
///
/// With `kitty_keys` the terminal speaks the kitty keyboard protocol (its
/// flags to disambiguate and to report all keys as escape codes): every CSI
/// key then carries the lock states, keypad keys and Shift, Ctrl or Alt
/// alone have codes of their own, and modifier bit 8 is Super, not Meta.
DecodedInput decode_input(std::string_view bytes, bool complete, bool utf8 = true, bool kitty_keys = false);

}  // namespace kpg
