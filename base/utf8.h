// UTF-8, the one reading and writing of it that every part shares: the
// terminal's and the window's typed text, the page's key names, the console
// fonts' character tables, and the text the terminal and the page are sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kpg {

/// What the bytes at the start of a text hold.
struct Utf8Step {
  enum Kind {
    kCharacter,  ///< a character in its shortest form
    kInvalid,    ///< bytes that start no character
    kCut,        ///< the start of a character the bytes end in the middle of
  };
  Kind kind = kInvalid;
  char32_t character = 0;  ///< for kCharacter
  /// Bytes taken: the character's; for kInvalid the bytes to skip, the lead
  /// byte with the continuation bytes that still fitted it (at least 1), so
  /// that a byte which may start a character is never swallowed; for kCut
  /// all of them.
  std::size_t length = 0;
};

/// Reads the character at the start of `bytes`, which are not empty. Only
/// the shortest form of a Unicode scalar value is a character: overlong
/// forms, the surrogates D800-DFFF, values past 10FFFF, a stray
/// continuation byte and the bytes C0, C1 and F5-FF are invalid. A reader
/// of a stream waits for more bytes on kCut; at the end of a whole text a
/// cut character is as invalid as any.
Utf8Step decode_utf8(std::string_view bytes);
inline Utf8Step decode_utf8(std::span<const std::uint8_t> bytes) {
  return decode_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

/// Appends the UTF-8 form of `character`; U+FFFD for a surrogate or a value
/// past 10FFFF, which have none.
void append_utf8(std::string& out, char32_t character);

}  // namespace kpg
