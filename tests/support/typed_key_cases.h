// One table of what keys type, which every host that sees a key's place and
// its layout's text passes: the pure rule (host/pixels/typed_key.h), the
// window's key-down and text events, the page's keydowns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kpg::testing {

struct TypedKeyCase {
  std::string_view name;
  char place;              ///< the US board's character at the key's place
  std::string_view typed;  ///< what the layout types there (UTF-8); empty: a dead key
  bool shift = false, ctrl = false, alt = false, alt_gr = false;
  std::string text = {};   ///< the key text the guide gets; empty: nothing
};

inline const std::vector<TypedKeyCase>& typed_key_cases() {
  static const std::vector<TypedKeyCase> cases = {
      {"a letter", 's', "s", false, false, false, false, "s"},
      {"a capital with Shift", 's', "S", true, false, false, false, "S"},
      {"the layout's letter (French: A where the US board has Q)", 'q', "a", false, false, false, false, "a"},
      {"the layout's letter on a symbol's place (French M)", ';', "m", false, false, false, false, "m"},
      {"a layout's symbol on a digit's place", '1', "&", false, false, false, false, "&"},
      {"a digit with Shift where the layout puts it", '1', "1", true, false, false, false, "1"},
      {"a code-page letter", '2', "\u00e9", false, false, false, false, "\x82"},
      {"a German letter on the bracket's place", '[', "\u00fc", false, false, false, false, "\x81"},
      {"the space bar", ' ', " ", false, false, false, false, " "},
      {"AltGr's third level", '0', "@", false, false, false, true, "@"},
      {"AltGr's third level on a letter's place", 'q', "@", false, false, false, true, "@"},
      {"a character the code page lacks types nothing (the euro)", 'e', "\u20ac", false, false, false, true, ""},
      {"a character the code page lacks types nothing (Polish l)", 'l', "\u0142", false, false, false, true, ""},
      {"a character the code page lacks types nothing (Cyrillic a)", 'f', "\u0430", false, false, false, false, ""},
      {"a dead key types nothing", '[', "", false, false, false, false, ""},
      {"Ctrl with a letter", 'a', "a", false, true, false, false, "\x01"},
      {"Ctrl with the layout's letter", 'q', "a", false, true, false, false, "\x01"},
      {"Ctrl with a layout's symbol goes by place", '6', "-", false, true, false, false, "\x1e"},
      {"Alt with a layout's symbol goes by place", '1', "&", false, false, true, false, std::string{'\0', 120}},
      {"Alt with a letter", 'x', "x", false, false, true, false, std::string{'\0', 45}},
  };
  return cases;
}

}  // namespace kpg::testing
