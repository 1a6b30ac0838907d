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

/// The numbers of CSI n ~ (VT220 and xterm numbering, rxvt's 7 and 8), and
/// of rxvt's CSI n $, CSI n ^ and CSI n @.
struct NumberedKey {
  int number;
  Key key;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, Key::kHome},   {7, Key::kHome},    {2, Key::kInsert}, {3, Key::kDelete}, {4, Key::kEnd},
    {8, Key::kEnd},    {5, Key::kPageUp},  {6, Key::kPageDown}, {11, Key::kF1},  {12, Key::kF2},
    {13, Key::kF3},    {14, Key::kF4},     {15, Key::kF5},    {17, Key::kF6},    {18, Key::kF7},
    {19, Key::kF8},    {20, Key::kF9},     {21, Key::kF10},   {23, Key::kF11},   {24, Key::kF12},
};

/// The introducers a row is for, as bits.
enum Introducers : std::uint8_t {
  kCsi = 1,
  kSs3 = 2,
  kLinuxCsi = 4,  ///< the Linux console's ESC [ [
};

/// Where a row finds its key: in the row, by the sequence's first number
/// in kNumberedKeys, or as a character code in its first or third
/// parameter (extended key reports).
enum class From : std::uint8_t { kRow, kNumber, kFirstCode, kThirdCode };

constexpr int kAnyNumber = -1;

/// One known key sequence: its introducers, its final byte and, where it
/// needs one, its first number; the key; the modifiers its form holds
/// (rxvt's), and whether xterm's ";modifier" parameter adds its own.
struct KeySequence {
  std::uint8_t introducers;
  char final;
  int number;
  From from;
  Key key;
  std::uint8_t held;
  bool modifier_parameter;
};

constexpr KeySequence key_row(std::uint8_t introducers, char final, Key key, std::uint8_t held = 0, bool parameter = true) {
  return {introducers, final, kAnyNumber, From::kRow, key, held, parameter};
}
constexpr KeySequence numbered_row(char final, std::uint8_t held, bool parameter) {
  return {kCsi, final, kAnyNumber, From::kNumber, Key::kNone, held, parameter};
}

/// Searched in order: the first row that fits gives the key.
constexpr KeySequence kKeySequences[] = {
    // xterm and VT220, after CSI and SS3 alike.
    key_row(kCsi | kSs3, 'A', Key::kUp),
    key_row(kCsi | kSs3, 'B', Key::kDown),
    key_row(kCsi | kSs3, 'C', Key::kRight),
    key_row(kCsi | kSs3, 'D', Key::kLeft),
    key_row(kCsi | kSs3, 'H', Key::kHome),
    key_row(kCsi | kSs3, 'F', Key::kEnd),
    key_row(kCsi | kSs3, 'E', Key::kKeypad5),  // the keypad's middle key with Num Lock off
    key_row(kCsi | kSs3, 'P', Key::kF1),
    key_row(kCsi | kSs3, 'Q', Key::kF2),
    key_row(kCsi | kSs3, 'R', Key::kF3),
    key_row(kCsi | kSs3, 'S', Key::kF4),
    key_row(kCsi, 'Z', Key::kTab, kShiftHeld),
    // xterm's modifyOtherKeys (CSI 27 ; modifier ; code ~) before the
    // numbered keys, and the CSI u form of extended key reports.
    {kCsi, '~', 27, From::kThirdCode, Key::kNone, 0, true},
    numbered_row('~', 0, true),
    {kCsi, 'u', kAnyNumber, From::kFirstCode, Key::kNone, 0, true},
    // The keypad in application mode: SS3 p..y are 0..9.
    key_row(kSs3, 'p', Key::kKeypad0),
    key_row(kSs3, 'q', Key::kKeypad1),
    key_row(kSs3, 'r', Key::kKeypad2),
    key_row(kSs3, 's', Key::kKeypad3),
    key_row(kSs3, 't', Key::kKeypad4),
    key_row(kSs3, 'u', Key::kKeypad5),
    key_row(kSs3, 'v', Key::kKeypad6),
    key_row(kSs3, 'w', Key::kKeypad7),
    key_row(kSs3, 'x', Key::kKeypad8),
    key_row(kSs3, 'y', Key::kKeypad9),
    key_row(kSs3, 'n', Key::kKeypadPoint),
    key_row(kSs3, 'M', Key::kKeypadEnter),
    key_row(kSs3, 'k', Key::kKeypadPlus),
    key_row(kSs3, 'm', Key::kKeypadMinus),
    key_row(kSs3, 'j', Key::kKeypadStar),
    key_row(kSs3, 'o', Key::kKeypadSlash),
    // rxvt: the numbered keys with Shift, Ctrl, Ctrl+Shift; the arrows with
    // Shift after CSI and with Ctrl after SS3.
    numbered_row('$', kShiftHeld, false),
    numbered_row('^', kCtrlHeld, false),
    numbered_row('@', kCtrlHeld | kShiftHeld, false),
    key_row(kCsi, 'a', Key::kUp, kShiftHeld, false),
    key_row(kCsi, 'b', Key::kDown, kShiftHeld, false),
    key_row(kCsi, 'c', Key::kRight, kShiftHeld, false),
    key_row(kCsi, 'd', Key::kLeft, kShiftHeld, false),
    key_row(kSs3, 'a', Key::kUp, kCtrlHeld, false),
    key_row(kSs3, 'b', Key::kDown, kCtrlHeld, false),
    key_row(kSs3, 'c', Key::kRight, kCtrlHeld, false),
    key_row(kSs3, 'd', Key::kLeft, kCtrlHeld, false),
    // The Linux console's F1 to F5.
    key_row(kLinuxCsi, 'A', Key::kF1, 0, false),
    key_row(kLinuxCsi, 'B', Key::kF2, 0, false),
    key_row(kLinuxCsi, 'C', Key::kF3, 0, false),
    key_row(kLinuxCsi, 'D', Key::kF4, 0, false),
    key_row(kLinuxCsi, 'E', Key::kF5, 0, false),
};

/// The key of a whole CSI or SS3 sequence: the first row of kKeySequences
/// that fits it, with the modifiers it holds.
Step sequence_key(const ControlSequence& sequence, bool kitty) {
  const std::size_t length = sequence.length;
  const bool linux_csi = sequence.introducer == '[' && sequence.marker == '[';
  if (!linux_csi && !sequence.plain()) return drop_step(length);
  const std::uint8_t introducer = linux_csi ? kLinuxCsi : sequence.introducer == 'O' ? kSs3 : kCsi;
  const Parameters parameters(sequence.parameters);
  const int number = parameters.at(0, 0);
  const auto fits = [&](const KeySequence& known) {
    return (known.introducers & introducer) && known.final == sequence.final &&
           (known.number == kAnyNumber || known.number == number);
  };
  const KeySequence* found = std::find_if(std::begin(kKeySequences), std::end(kKeySequences), fits);
  if (found == std::end(kKeySequences)) return drop_step(length);

  std::optional<KeyPress> key;
  switch (found->from) {
    case From::kRow: key = KeyPress{found->key}; break;
    case From::kNumber:
      for (const NumberedKey& numbered : kNumberedKeys)
        if (numbered.number == number) key = KeyPress{numbered.key};
      break;
    case From::kFirstCode: key = code_key(number); break;
    case From::kThirdCode: key = code_key(parameters.at(2, 0)); break;
  }
  if (!key) return drop_step(length);
  std::uint8_t held = found->held;
  if (found->modifier_parameter) {
    // Some terminals put the modifier straight after SS3 (SS3 5 P).
    const int at = introducer == kSs3 && parameters.count() <= 1 ? 0 : 1;
    held |= modifiers_of(parameters.at(at, 1), kitty && introducer == kCsi);
  }
  return key_step(length, with_modifiers(*key, held));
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
      if (sequence.introducer != '[' && sequence.introducer != 'O') return drop_step(sequence.length);  // a late answer
      Step step = sequence_key(sequence, kitty);
      if (kitty && sequence.introducer == '[' && step.kind == Step::kKey) step.key.locks = locks_of(Parameters(sequence.parameters).at(1, 1));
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
