#include "base/utf8.h"

namespace kpg {
namespace {

/// The continuation bytes allowed after a lead byte: the second byte's range
/// depends on the lead (which is what rules out overlong forms, surrogates
/// and values past 10FFFF), every later one is 80-BF.
struct LeadByte {
  std::size_t length;  ///< bytes of the whole character
  unsigned char second_low;
  unsigned char second_high;
};

/// The lead byte's row of the table of well-formed sequences; length 0 for a
/// byte that starts none.
LeadByte lead_byte(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead < 0xC2) return {0, 0, 0};  // a continuation byte, or C0 and C1 (always overlong)
  if (lead < 0xE0) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // below A0 is overlong
  if (lead == 0xED) return {3, 0x80, 0x9F};  // A0 and up are the surrogates
  if (lead < 0xF0) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};  // below 90 is overlong
  if (lead < 0xF4) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // 90 and up is past 10FFFF
  return {0, 0, 0};
}

}  // namespace

Utf8Step decode_utf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const LeadByte row = lead_byte(lead);
  if (row.length == 0) return {Utf8Step::kInvalid, 0, 1};
  if (row.length == 1) return {Utf8Step::kCharacter, lead, 1};
  char32_t value = lead & (0x7Fu >> row.length);
  for (std::size_t i = 1; i < row.length; ++i) {
    if (i == bytes.size()) return {Utf8Step::kCut, 0, i};
    const auto next = static_cast<unsigned char>(bytes[i]);
    const bool fits = i == 1 ? next >= row.second_low && next <= row.second_high : (next & 0xC0) == 0x80;
    if (!fits) return {Utf8Step::kInvalid, 0, i};
    value = value << 6 | (next & 0x3Fu);
  }
  return {Utf8Step::kCharacter, value, row.length};
}

void append_utf8(std::string& out, char32_t character) {
  auto c = static_cast<std::uint32_t>(character);
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  auto put = [&](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

}  // namespace kpg
