#include "host/pixels/typed_key.h"

#include "base/utf8.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

// The one character `text` holds; none for more, fewer or a malformed
// sequence (a key's name, "Dead", "Unidentified").
std::optional<char32_t> single_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Step step = decode_utf8(text);
  if (step.kind != Utf8Step::kCharacter || step.length != text.size()) return std::nullopt;
  return step.character;
}

std::optional<KeyPress> with_held(std::optional<KeyPress> press, std::uint8_t held) {
  if (press) press->modifiers = held;
  return press;
}

}  // namespace

std::optional<KeyPress> typed_key(std::optional<KeyPress> place, std::string_view layout_text, std::uint8_t held) {
  if (place && place->key != Key::kCharacter) return with_held(place, held);
  const std::optional<char32_t> typed = single_character(layout_text);
  if (typed && ((*typed >= U'a' && *typed <= U'z') || (*typed >= U'A' && *typed <= U'Z'))) {
    const char32_t lower = *typed <= U'Z' ? *typed - U'A' + U'a' : *typed;
    return KeyPress{Key::kCharacter, static_cast<std::uint8_t>(lower), held};
  }
  if (held & (kCtrlHeld | kAltHeld)) return with_held(place, held);
  if (layout_text.empty()) return with_held(place, held);
  if (!typed) return std::nullopt;
  if (*typed >= 0x20 && *typed < 0x7F) return key_for_character(static_cast<std::uint8_t>(*typed));
  // The code page's glyphs under 80h (the pilcrow, the arrows) are control
  // codes as keys, not characters a key can type.
  const std::optional<std::uint8_t> code = unicode_to_cp437(*typed);
  if (!code || *code < 0x80) return std::nullopt;
  return KeyPress{Key::kGlyph, *code, 0};
}

}  // namespace kpg
