#include "host/terminal/input_decoder.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "host/terminal/control_sequence.h"
#include "host/terminal/cp437.h"

namespace kpg {
namespace {

constexpr char kEsc = '\x1b';

/// One step of the decoder: how many bytes it took and the key they gave.
struct Step {
  enum Kind { kKey, kDrop, kIncomplete } kind = kDrop;
  std::size_t length = 0;
  KeyPress key{};
};

Step key_step(std::size_t length, KeyPress key) { return {Step::kKey, length, key}; }
Step key_step(std::size_t length, Key key, std::uint8_t modifiers = 0) {
  return {Step::kKey, length, KeyPress{key, 0, modifiers}};
}
Step drop_step(std::size_t length) { return {Step::kDrop, length, {}}; }
Step incomplete_step() { return {Step::kIncomplete, 0, {}}; }

/// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). The
/// kitty keyboard protocol's has 8 Super, 16 Hyper, 32 Meta, 64 Caps Lock
/// and 128 Num Lock.
std::uint8_t modifiers_of(int parameter, bool kitty = false) {
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  std::uint8_t modifiers = 0;
  if (bits & 1) modifiers |= kShiftHeld;
  if (bits & (kitty ? 2 | 32 : 2 | 8)) modifiers |= kAltHeld;
  if (bits & 4) modifiers |= kCtrlHeld;
  return modifiers;
}

/// The lock states in the kitty keyboard protocol's modifier parameter.
std::uint8_t locks_of(int parameter) {
  int bits = std::max(parameter, 1) - 1;
  std::uint8_t locks = kLocksKnown;
  if (bits & 64) locks |= kCapsLockOn;
  if (bits & 128) locks |= kNumLockOn;
  return locks;
}

/// Keys the kitty keyboard protocol reports by a code of its own (from
/// 57344 on, in Unicode's private use area). The keypad's keys are keypad
/// keys whether Num Lock gave them their digit or their arrow.
struct KittyKey {
  int code;
  Key key;
};
constexpr KittyKey kKittyKeys[] = {
    {57358, Key::kCapsLock},     {57359, Key::kScrollLock},   {57360, Key::kNumLock},
    {57399, Key::kKeypad0},      {57400, Key::kKeypad1},      {57401, Key::kKeypad2},
    {57402, Key::kKeypad3},      {57403, Key::kKeypad4},      {57404, Key::kKeypad5},
    {57405, Key::kKeypad6},      {57406, Key::kKeypad7},      {57407, Key::kKeypad8},
    {57408, Key::kKeypad9},      {57409, Key::kKeypadPoint},  {57410, Key::kKeypadSlash},
    {57411, Key::kKeypadStar},   {57412, Key::kKeypadMinus},  {57413, Key::kKeypadPlus},
    {57414, Key::kKeypadEnter},  {57417, Key::kKeypad4},      {57418, Key::kKeypad6},
    {57419, Key::kKeypad8},      {57420, Key::kKeypad2},      {57421, Key::kKeypad9},
    {57422, Key::kKeypad3},      {57423, Key::kKeypad7},      {57424, Key::kKeypad1},
    {57425, Key::kKeypad0},      {57426, Key::kKeypadPoint},  {57427, Key::kKeypad5},
    {57441, Key::kShift},        {57442, Key::kCtrl},         {57443, Key::kAlt},
    {57447, Key::kShift},        {57448, Key::kCtrl},         {57449, Key::kAlt},
};

/// The key of CSI n ~ (VT220 and xterm numbering, rxvt's 7 and 8).
std::optional<Key> tilde_key(int number) {
  switch (number) {
    case 1: case 7: return Key::kHome;
    case 2: return Key::kInsert;
    case 3: return Key::kDelete;
    case 4: case 8: return Key::kEnd;
    case 5: return Key::kPageUp;
    case 6: return Key::kPageDown;
    case 11: return Key::kF1;
    case 12: return Key::kF2;
    case 13: return Key::kF3;
    case 14: return Key::kF4;
    case 15: return Key::kF5;
    case 17: return Key::kF6;
    case 18: return Key::kF7;
    case 19: return Key::kF8;
    case 20: return Key::kF9;
    case 21: return Key::kF10;
    case 23: return Key::kF11;
    case 24: return Key::kF12;
    default: return std::nullopt;
  }
}

/// Keys named by a final letter, shared by CSI and SS3.
std::optional<Key> letter_key(char final) {
  switch (final) {
    case 'A': return Key::kUp;
    case 'B': return Key::kDown;
    case 'C': return Key::kRight;
    case 'D': return Key::kLeft;
    case 'H': return Key::kHome;
    case 'F': return Key::kEnd;
    case 'E': return Key::kKeypad5;  // the keypad's middle key with Num Lock off
    case 'P': return Key::kF1;
    case 'Q': return Key::kF2;
    case 'R': return Key::kF3;
    case 'S': return Key::kF4;
    default: return std::nullopt;
  }
}

/// The keypad in application mode: SS3 p..y are 0..9.
std::optional<Key> keypad_key(char final) {
  if (final >= 'p' && final <= 'y') return keypad_digit_key(final - 'p');
  switch (final) {
    case 'n': return Key::kKeypadPoint;
    case 'M': return Key::kKeypadEnter;
    case 'k': return Key::kKeypadPlus;
    case 'm': return Key::kKeypadMinus;
    case 'j': return Key::kKeypadStar;
    case 'o': return Key::kKeypadSlash;
    default: return std::nullopt;
  }
}

/// A character code of an extended key report (CSI u, CSI 27 ; m ; c ~).
std::optional<KeyPress> code_key(int code) {
  switch (code) {
    case 13: return KeyPress{Key::kEnter};
    case 27: return KeyPress{Key::kEscape};
    case 9: return KeyPress{Key::kTab};
    case 8: case 127: return KeyPress{Key::kBackspace};
    default: break;
  }
  if (code >= 32 && code < 127) return key_for_character(static_cast<std::uint8_t>(code));
  if (code == 57415) return key_for_character('=');  // the keypad's =
  for (const KittyKey& kitty : kKittyKeys)
    if (kitty.code == code) return KeyPress{kitty.key};
  if (code >= 57344 && code < 63744) return std::nullopt;  // F13 and up, media keys, Super alone
  if (code >= 128) {
    if (auto glyph = unicode_to_cp437(static_cast<char32_t>(code))) return KeyPress{Key::kGlyph, *glyph, 0};
  }
  return std::nullopt;
}

KeyPress with_modifiers(KeyPress key, std::uint8_t modifiers) {
  key.modifiers |= modifiers;
  return key;
}

/// The key of a whole CSI sequence.
Step csi_key(const ControlSequence& sequence, bool kitty) {
  const std::size_t length = sequence.length;
  if (sequence.marker == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (sequence.final >= 'A' && sequence.final <= 'E') return key_step(length, function_key(1 + (sequence.final - 'A')));
    return drop_step(length);
  }
  if (!sequence.plain()) return drop_step(length);
  const Parameters parameters(sequence.parameters);
  const char final = sequence.final;
  std::uint8_t modifiers = modifiers_of(parameters.at(1, 1), kitty);
  switch (final) {
    case '~': {
      int number = parameters.at(0, 0);
      if (number == 27) {  // xterm's modifyOtherKeys: CSI 27 ; modifier ; code ~
        auto key = code_key(parameters.at(2, 0));
        return key ? key_step(length, with_modifiers(*key, modifiers)) : drop_step(length);
      }
      auto key = tilde_key(number);
      return key ? key_step(length, *key, modifiers) : drop_step(length);
    }
    case '$': case '^': case '@': {  // rxvt: Shift, Ctrl, Ctrl+Shift
      auto key = tilde_key(parameters.at(0, 0));
      std::uint8_t held = final == '$' ? kShiftHeld : final == '^' ? kCtrlHeld : kCtrlHeld | kShiftHeld;
      return key ? key_step(length, *key, held) : drop_step(length);
    }
    case 'u': {
      auto key = code_key(parameters.at(0, 0));
      return key ? key_step(length, with_modifiers(*key, modifiers)) : drop_step(length);
    }
    case 'Z': return key_step(length, Key::kTab, kShiftHeld | modifiers);
    case 'a': case 'b': case 'c': case 'd':  // rxvt's Shift with an arrow
      return key_step(length, *letter_key(static_cast<char>(final - 'a' + 'A')), kShiftHeld);
    default: break;
  }
  if (auto key = letter_key(final)) return key_step(length, *key, modifiers);
  return drop_step(length);
}

/// The key of a whole SS3 sequence.
Step ss3_key(const ControlSequence& sequence) {
  const std::size_t length = sequence.length;
  if (!sequence.plain()) return drop_step(length);
  const Parameters parameters(sequence.parameters);
  const char final = sequence.final;
  // Some terminals put the modifier straight after SS3 (SS3 5 P).
  std::uint8_t modifiers = modifiers_of(parameters.at(parameters.count() > 1 ? 1 : 0, 1));
  if (final >= 'a' && final <= 'd')  // rxvt's Ctrl with an arrow
    return key_step(length, *letter_key(static_cast<char>(final - 'a' + 'A')), kCtrlHeld);
  if (auto key = keypad_key(final)) return key_step(length, *key, modifiers);
  if (auto key = letter_key(final)) return key_step(length, *key, modifiers);
  return drop_step(length);
}

/// A character or control byte that does not start an escape sequence.
Step plain_step(std::string_view bytes, std::size_t at, bool complete, bool utf8) {
  auto c = static_cast<unsigned char>(bytes[at]);
  switch (c) {
    case 0: return key_step(1, KeyPress{Key::kCharacter, ' ', kCtrlHeld});
    case 8: case 127: return key_step(1, Key::kBackspace);
    case 9: return key_step(1, Key::kTab);
    case 10: case 13: return key_step(1, Key::kEnter);
    case 28: return key_step(1, KeyPress{Key::kCharacter, '\\', kCtrlHeld});
    case 29: return key_step(1, KeyPress{Key::kCharacter, ']', kCtrlHeld});
    case 30: return key_step(1, KeyPress{Key::kCharacter, '6', kCtrlHeld});
    case 31: return key_step(1, KeyPress{Key::kCharacter, '-', kCtrlHeld});
    default: break;
  }
  if (c < 27) return key_step(1, KeyPress{Key::kCharacter, static_cast<std::uint8_t>('a' + c - 1), kCtrlHeld});
  if (c < 128) return key_step(1, key_for_character(c));
  auto glyph = [](std::size_t length, char32_t character) {
    auto code = unicode_to_cp437(character);
    return code ? key_step(length, KeyPress{Key::kGlyph, *code, 0}) : drop_step(length);
  };
  if (!utf8) return glyph(1, c);
  const Utf8Step step = decode_utf8(bytes.substr(at));
  switch (step.kind) {
    case Utf8Step::kCharacter: return glyph(step.length, step.character);
    case Utf8Step::kCut: return complete ? drop_step(step.length) : incomplete_step();
    case Utf8Step::kInvalid: return drop_step(step.length);
  }
  return drop_step(1);
}

/// A sequence cut short by the end of what came, once nothing more will.
/// ESC, ESC [, ESC O and ESC P, ESC _ or ESC ] alone are keys (Esc, or Alt
/// with the character); anything longer is dropped.
Step cut_short(std::string_view bytes, std::size_t at) {
  const std::size_t left = bytes.size() - at;
  if (left == 1) return key_step(1, Key::kEscape);
  if (left == 2) return key_step(2, with_modifiers(key_for_character(static_cast<std::uint8_t>(bytes[at + 1])), kAltHeld));
  return drop_step(left);
}

Step next_step(std::string_view bytes, std::size_t at, bool complete, bool utf8, bool kitty) {
  if (bytes[at] != kEsc) return plain_step(bytes, at, complete, utf8);
  const ScanResult scanned = scan_sequence(bytes, at);
  switch (scanned.what) {
    case Scanned::kIncomplete: return complete ? cut_short(bytes, at) : incomplete_step();
    case Scanned::kMalformed: return drop_step(scanned.sequence.length);
    case Scanned::kSequence: {
      const ControlSequence& sequence = scanned.sequence;
      if (sequence.introducer == 'O') return ss3_key(sequence);
      if (sequence.introducer != '[') return drop_step(sequence.length);  // a late answer
      Step step = csi_key(sequence, kitty);
      if (kitty && step.kind == Step::kKey) step.key.locks = locks_of(Parameters(sequence.parameters).at(1, 1));
      return step;
    }
    case Scanned::kNone: break;
  }
  if (bytes[at + 1] == kEsc) return key_step(1, Key::kEscape);
  Step step = plain_step(bytes, at + 1, complete, utf8);
  if (step.kind == Step::kKey) step.key.modifiers |= kAltHeld;
  if (step.kind != Step::kIncomplete) step.length += 1;
  return step;
}

}  // namespace

DecodedInput decode_input(std::string_view bytes, bool complete, bool utf8, bool kitty_keys) {
  DecodedInput result;
  std::size_t at = 0;
  while (at < bytes.size()) {
    Step step = next_step(bytes, at, complete, utf8, kitty_keys);
    if (step.kind == Step::kIncomplete) break;
    if (step.kind == Step::kKey) result.keys.push_back(step.key);
    at += step.length;
  }
  result.used = at;
  return result;
}

}  // namespace kpg
