// The number syntax shared by numeric data fields and the keyboard's number
// entry: one converter, so that a number typed and a number read from a file
// can never mean different things.
//
// Accepted, after leading blanks, tabs and line feeds:
//   &H1F, &h1f          hexadecimal
//   &O17, &o17, &17     octal
//   -12.5E+1, 1D2, .5   decimal: sign, digits, fraction, E or D exponent;
//                       blanks, tabs, CR and LF between its characters are
//                       skipped ("1 2" is 12)
// each optionally followed by one type suffix: % (16-bit), & (32-bit),
// ! and # (floating point).
//
// Decisions where the suffix and the value disagree:
//   - "%" or "&" after a decimal value whose exact value has a non-zero
//     fractional part is Type mismatch (13): both name integer types, so
//     rounding silently would hide a data error. "2.0%" is fine.
//   - Hexadecimal and octal values of up to 16 bits read as the signed
//     16-bit value (&HFFFF is -1). With the "&" suffix they are 32-bit
//     values, so &HFFFF& is 65535 and thus Overflow (6) rather than a quiet
//     -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kpg {

struct ParsedNumber {
  std::int16_t value;
  /// Index just after the number's last character (and its type suffix).
  /// Blanks after the number are not included.
  std::size_t end;
};

/// Converts the number at the start of `text` (after leading blanks, tabs and
/// line feeds), rounding to the nearest integer with halves to even. Raises 6
/// (Overflow) when the rounded value lies outside -32768..32767 or a
/// hexadecimal or octal number has more bits than its type, and 13 (Type
/// mismatch) for "%" or "&" after a value with a fraction. Text without
/// digits reads as 0 with `end` at the first character that is not part of a
/// number (just after the leading blanks); a "&H", "&O" or "&" prefix
/// without digits counts as part of a number. Whatever follows `end` is not
/// looked at: the caller decides whether trailing text is acceptable.
ParsedNumber parse_number(std::string_view text);

}  // namespace kpg
