#include "host/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/utf8.h"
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

/// The parameters and final byte of a CSI or SS3 sequence.
struct Sequence {
  std::array<int, 4> parameters{};
  int count = 0;         ///< parameters given
  bool plain = true;     ///< no private marker, no intermediate byte
  char final = 0;
  std::size_t length = 0;  ///< bytes from the ESC through the final byte
};

/// rxvt ends Shift with an editing key in '$', which is an intermediate
/// byte elsewhere (CSI ? 1 $ y): a final byte when no final follows it.
bool rxvt_final(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return true;
  auto next = static_cast<unsigned char>(bytes[at + 1]);
  return next < 0x40 || next > 0x7E;
}

/// Reads a control sequence whose parameters start at `at`. nullopt when
/// the bytes end first; a sequence with `final` 0 is malformed (a byte
/// that cannot be part of it) and ends before that byte.
std::optional<Sequence> read_sequence(std::string_view bytes, std::size_t at) {
  Sequence sequence;
  int value = 0;
  bool in_sub_parameter = false;
  bool any = false;
  constexpr std::size_t kLongest = 32;
  for (std::size_t i = at; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (i - at > kLongest || c < 0x20 || c > 0x7E) {
      sequence.length = i;
      return sequence;
    }
    if (c >= '0' && c <= '9') {
      if (!in_sub_parameter && value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      if (sequence.count < static_cast<int>(sequence.parameters.size()))
        sequence.parameters[static_cast<std::size_t>(sequence.count++)] = value;
      value = 0;
      any = false;
      in_sub_parameter = false;
    } else if (c == ':') {
      in_sub_parameter = true;  // kitty's alternate keys and event types: ignored
    } else if (c >= 0x3C && c <= 0x3F) {
      sequence.plain = false;  // private markers: mouse reports, terminal answers
    } else if (c >= 0x20 && c <= 0x2F && !(c == '$' && rxvt_final(bytes, i))) {
      sequence.plain = false;
    } else {
      if ((any || sequence.count > 0) && sequence.count < static_cast<int>(sequence.parameters.size()))
        sequence.parameters[static_cast<std::size_t>(sequence.count++)] = value;
      sequence.final = static_cast<char>(c);
      sequence.length = i + 1;
      return sequence;
    }
  }
  return std::nullopt;
}

int parameter(const Sequence& sequence, int index, int otherwise) {
  return index < sequence.count ? sequence.parameters[static_cast<std::size_t>(index)] : otherwise;
}

Step csi_key(const Sequence& sequence, std::size_t length, bool kitty);

Step csi_step(std::string_view bytes, std::size_t at, bool complete, bool kitty) {
  // ESC [ at `at`; the Linux console's F1-F5 are ESC [ [ A..E.
  if (at + 2 < bytes.size() && bytes[at + 2] == '[') {
    if (at + 3 >= bytes.size()) return complete ? drop_step(bytes.size() - at) : incomplete_step();
    char c = bytes[at + 3];
    if (c >= 'A' && c <= 'E') return key_step(4, function_key(1 + (c - 'A')));
    return drop_step(c >= 0x20 && c <= 0x7E ? 4 : 3);
  }
  auto sequence = read_sequence(bytes, at + 2);
  if (!sequence) {
    if (!complete) return incomplete_step();
    if (at + 2 == bytes.size()) return key_step(2, with_modifiers(key_for_character('['), kAltHeld));
    return drop_step(bytes.size() - at);
  }
  std::size_t length = sequence->length - at;
  if (sequence->final == 0) return drop_step(length);
  if (!sequence->plain) return drop_step(length);
  Step step = csi_key(*sequence, length, kitty);
  if (kitty && step.kind == Step::kKey) step.key.locks = locks_of(parameter(*sequence, 1, 1));
  return step;
}

/// The key of a whole, plain CSI sequence of `length` bytes.
Step csi_key(const Sequence& sequence, std::size_t length, bool kitty) {
  char final = sequence.final;
  std::uint8_t modifiers = modifiers_of(parameter(sequence, 1, 1), kitty);
  switch (final) {
    case '~': {
      int number = parameter(sequence, 0, 0);
      if (number == 27) {  // xterm's modifyOtherKeys: CSI 27 ; modifier ; code ~
        auto key = code_key(parameter(sequence, 2, 0));
        return key ? key_step(length, with_modifiers(*key, modifiers)) : drop_step(length);
      }
      auto key = tilde_key(number);
      return key ? key_step(length, *key, modifiers) : drop_step(length);
    }
    case '$': case '^': case '@': {  // rxvt: Shift, Ctrl, Ctrl+Shift
      auto key = tilde_key(parameter(sequence, 0, 0));
      std::uint8_t held = final == '$' ? kShiftHeld : final == '^' ? kCtrlHeld : kCtrlHeld | kShiftHeld;
      return key ? key_step(length, *key, held) : drop_step(length);
    }
    case 'u': {
      auto key = code_key(parameter(sequence, 0, 0));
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

Step ss3_step(std::string_view bytes, std::size_t at, bool complete) {
  auto sequence = read_sequence(bytes, at + 2);
  if (!sequence) {
    if (!complete) return incomplete_step();
    if (at + 2 == bytes.size()) return key_step(2, with_modifiers(key_for_character('O'), kAltHeld));
    return drop_step(bytes.size() - at);
  }
  std::size_t length = sequence->length - at;
  if (sequence->final == 0 || !sequence->plain) return drop_step(length);
  char final = sequence->final;
  // Some terminals put the modifier straight after SS3 (SS3 5 P).
  std::uint8_t modifiers = modifiers_of(parameter(*sequence, sequence->count > 1 ? 1 : 0, 1));
  if (final >= 'a' && final <= 'd')  // rxvt's Ctrl with an arrow
    return key_step(length, *letter_key(static_cast<char>(final - 'a' + 'A')), kCtrlHeld);
  if (auto key = keypad_key(final)) return key_step(length, *key, modifiers);
  if (auto key = letter_key(final)) return key_step(length, *key, modifiers);
  return drop_step(length);
}

/// A terminal's answer as a string (DCS, APC, OSC), arriving after the
/// start-up wait: ESC P > or a digit, ESC _ G, ESC ] and a digit. Alt with
/// P, _ or ] alone stays a key.
bool starts_string(std::string_view bytes, std::size_t at) {
  if (at + 2 >= bytes.size()) return false;
  const char kind = bytes[at + 1];
  const char first = bytes[at + 2];
  const bool digit = first >= '0' && first <= '9';
  return (kind == 'P' && (first == '>' || digit)) || (kind == '_' && first == 'G') || (kind == ']' && digit);
}

/// The whole string, up to ST (ESC \) or BEL, dropped.
Step string_step(std::string_view bytes, std::size_t at, bool complete) {
  for (std::size_t i = at + 2; i < bytes.size(); ++i) {
    if (bytes[i] == '\a') return drop_step(i + 1 - at);
    if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') return drop_step(i + 2 - at);
  }
  return complete ? drop_step(bytes.size() - at) : incomplete_step();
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

Step next_step(std::string_view bytes, std::size_t at, bool complete, bool utf8, bool kitty) {
  if (bytes[at] != kEsc) return plain_step(bytes, at, complete, utf8);
  if (at + 1 == bytes.size()) return complete ? key_step(1, Key::kEscape) : incomplete_step();
  char next = bytes[at + 1];
  if (next == '[') return csi_step(bytes, at, complete, kitty);
  if (next == 'O') return ss3_step(bytes, at, complete);
  if (next == kEsc) return key_step(1, Key::kEscape);
  if (starts_string(bytes, at)) return string_step(bytes, at, complete);
  if (!complete && at + 2 == bytes.size() && (next == 'P' || next == '_' || next == ']')) return incomplete_step();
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
