/*
 * Translates between key scripts and KeyPress values in both directions, using the same lookup
 * tables for each. A press is held as the unshifted key plus modifier bits, so a capital or a
 * shifted symbol is split into its base key and Shift on the way in and joined again on the way
 * out. parse_keys walks the script once, sending single characters through key_for_character and
 * longer bracketed names through the name table; key_name builds the text of one press. Nothing is
 * kept between calls.
 */
#include "console/keys.h"

#include <array>
#include <utility>

namespace kpg {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array<NamedKey, 49> kNamedKeys{{
    {"ret", Key::kEnter},       {"esc", Key::kEscape},       {"tab", Key::kTab},
    {"backspace", Key::kBackspace},
    {"up", Key::kUp},           {"down", Key::kDown},        {"left", Key::kLeft},
    {"right", Key::kRight},     {"ins", Key::kInsert},       {"del", Key::kDelete},
    {"home", Key::kHome},       {"end", Key::kEnd},          {"pageup", Key::kPageUp},
    {"pagedown", Key::kPageDown},
    {"f1", Key::kF1},           {"f2", Key::kF2},            {"f3", Key::kF3},
    {"f4", Key::kF4},           {"f5", Key::kF5},            {"f6", Key::kF6},
    {"f7", Key::kF7},           {"f8", Key::kF8},            {"f9", Key::kF9},
    {"f10", Key::kF10},         {"f11", Key::kF11},          {"f12", Key::kF12},
    {"kp0", Key::kKeypad0},     {"kp1", Key::kKeypad1},      {"kp2", Key::kKeypad2},
    {"kp3", Key::kKeypad3},     {"kp4", Key::kKeypad4},      {"kp5", Key::kKeypad5},
    {"kp6", Key::kKeypad6},     {"kp7", Key::kKeypad7},      {"kp8", Key::kKeypad8},
    {"kp9", Key::kKeypad9},     {"kp.", Key::kKeypadPoint},  {"kpenter", Key::kKeypadEnter},
    {"kp+", Key::kKeypadPlus},  {"kp-", Key::kKeypadMinus},  {"kp*", Key::kKeypadStar},
    {"kp/", Key::kKeypadSlash},
    {"shift", Key::kShift},     {"ctrl", Key::kCtrl},        {"alt", Key::kAlt},
    {"capslock", Key::kCapsLock}, {"numlock", Key::kNumLock}, {"scrolllock", Key::kScrollLock},
    {"break", Key::kBreak},
}};

// Shifted symbols of the US layout and the key that gives them.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
// Paired with kShifted by position, so the two strings must stay equal in length and order: '?' is
// at index 20 there and '/' at index 20 here.
constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";

bool is_unshifted_key(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || kUnshifted.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

KeyPress key_for_character(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') return {Key::kCharacter, static_cast<std::uint8_t>(c - 'A' + 'a'), kShiftHeld};
  if (is_unshifted_key(c)) return {Key::kCharacter, c, 0};
  if (auto at = kShifted.find(static_cast<char>(c)); at != std::string_view::npos)
    return {Key::kCharacter, static_cast<std::uint8_t>(kUnshifted[at]), kShiftHeld};
  // What is left, such as control codes and codes from 127 up, has no key in these tables; a line
  // feed in a script therefore becomes a glyph press with code 10.
  return {Key::kGlyph, c, 0};
}

std::optional<std::vector<KeyPress>> parse_keys(std::string_view script) {
  std::vector<KeyPress> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
      keys.push_back(key_for_character(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    auto close = script.find('>', i + 1);
    // In "<>>" the first '>' found is itself the name, so the closing bracket is the one after it.
    if (close == i + 1 && close + 1 < script.size() && script[close + 1] == '>') ++close;  // "<>>"
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view name = script.substr(i + 1, close - i - 1);
    i = close;
    std::uint8_t modifiers = 0;
    // Prefixes may come in any order. Asking for more than two characters leaves a final '-' as
    // the key: "c--" loses "c-" and ends as "-".
    while (name.size() > 2 && name[1] == '-') {
      switch (name[0]) {
        case 's': modifiers |= kShiftHeld; break;
        case 'c': modifiers |= kCtrlHeld; break;
        case 'a': modifiers |= kAltHeld; break;
        default: return std::nullopt;
      }
      name.remove_prefix(2);
    }
    KeyPress key;
    if (name == "lt") {
      key = key_for_character('<');
    } else if (name == "space") {
      key = key_for_character(' ');
    } else if (name.size() == 1) {
      key = key_for_character(static_cast<std::uint8_t>(name[0]));
    } else {
      for (const auto& named : kNamedKeys)
        if (named.name == name) key.key = named.key;
      // The table search leaves kNone when nothing matches, which also rejects the empty name of
      // "<>".
      if (key.key == Key::kNone) return std::nullopt;
    }
    // Added to the bits already there, since key_for_character may have set Shift: "<c-S>" gives
    // code 's' with Shift and Ctrl, 1 | 2 = 3.
    key.modifiers |= modifiers;
    keys.push_back(key);
  }
  return keys;
}

std::string key_name(const KeyPress& key) {
  std::string prefix;
  std::uint8_t modifiers = key.modifiers;
  if (key.key == Key::kCharacter) {
    // A character with Shift alone reads as the character it types.
    if (modifiers == kShiftHeld) {
      if (key.code >= 'a' && key.code <= 'z') return std::string(1, static_cast<char>(key.code - 'a' + 'A'));
      if (auto at = kUnshifted.find(static_cast<char>(key.code)); at != std::string_view::npos) {
        char c = kShifted[at];
        // A bare '<' would open a name when the script is parsed.
        return c == '<' ? "<lt>" : std::string(1, c);
      }
    }
    // Shift with Space gets here too, as Space has no shifted symbol, and reads "<s-space>".
    if (modifiers & kShiftHeld) prefix += "s-";
    if (modifiers & kCtrlHeld) prefix += "c-";
    if (modifiers & kAltHeld) prefix += "a-";
    if (prefix.empty()) return key.code == ' ' ? " " : std::string(1, static_cast<char>(key.code));
    return "<" + prefix + (key.code == ' ' ? std::string("space") : std::string(1, static_cast<char>(key.code))) + ">";
  }
  if (modifiers & kShiftHeld) prefix += "s-";
  if (modifiers & kCtrlHeld) prefix += "c-";
  if (modifiers & kAltHeld) prefix += "a-";
  // The number is the decimal code, as in "<glyph130>"; parse_keys has no such name and refuses
  // it.
  if (key.key == Key::kGlyph) return "<" + prefix + "glyph" + std::to_string(key.code) + ">";
  for (const auto& named : kNamedKeys)
    if (named.key == key.key) return "<" + prefix + std::string(named.name) + ">";
  return "<none>";
}

}  // namespace kpg
