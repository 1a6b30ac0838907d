#include "datafile/number_syntax.h"

#include <algorithm>
#include <cstdint>

#include "base/error.h"

namespace kpg {
namespace {

constexpr int kNoCharacter = -1;

bool is_leading_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_inner_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_type_suffix(int c) { return c == '%' || c == '&' || c == '!' || c == '#'; }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks a decimal number, skipping the blanks, tabs, CRs and LFs that may
// stand between its characters. `end` stays just after the last character
// taken, so blanks after the number are never counted in it.
struct DecimalScanner {
  std::string_view text;
  std::size_t next;  // where the search for the next character starts
  std::size_t end;

  std::size_t next_index() const {
    std::size_t i = next;
    while (i < text.size() && is_inner_space(text[i])) ++i;
    return i;
  }
  int peek() const {
    std::size_t i = next_index();
    return i < text.size() ? static_cast<unsigned char>(text[i]) : kNoCharacter;
  }
  void take() {
    next = next_index() + 1;
    end = next;
  }
};

// Far beyond any exponent that can matter and any text that can be held, so
// saturating here never changes a result.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// More than any magnitude that rounds into range; stops the accumulation
// before it can wrap.
constexpr std::int64_t kMagnitudeCap = 100'000;

std::int16_t to_int16(std::int64_t value) {
  if (value < -32768 || value > 32767) raise_error(kOverflow);
  return static_cast<std::int16_t>(value);
}

ParsedNumber parse_radix(std::string_view text, std::size_t amp) {
  std::size_t i = amp + 1;
  int radix = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  std::uint64_t value = 0;
  bool beyond_32_bits = false;
  for (; i < text.size(); ++i) {
    int digit = hex_digit_value(text[i]);
    if (digit < 0 || digit >= radix) break;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    if (value > 0xFFFF'FFFFu) {
      beyond_32_bits = true;
      value &= 0xFFFF'FFFFu;  // keeps the loop from wrapping; the number is refused anyway
    }
  }
  char suffix = 0;
  if (i < text.size() && is_type_suffix(static_cast<unsigned char>(text[i]))) suffix = text[i++];

  if (beyond_32_bits) raise_error(kOverflow);
  std::int64_t signed_value;
  if (suffix == '&') {
    signed_value = value > 0x7FFF'FFFFu ? static_cast<std::int64_t>(value) - 0x1'0000'0000 : static_cast<std::int64_t>(value);
  } else {
    if (value > 0xFFFFu) raise_error(kOverflow);
    signed_value = value > 0x7FFFu ? static_cast<std::int64_t>(value) - 0x1'0000 : static_cast<std::int64_t>(value);
  }
  return {to_int16(signed_value), i};
}

// The digits with at most one point; false when there is no digit.
bool scan_mantissa(DecimalScanner& scan) {
  bool any_digit = false;
  while (is_digit(scan.peek())) {
    any_digit = true;
    scan.take();
  }
  if (scan.peek() == '.') {
    scan.take();
    while (is_digit(scan.peek())) {
      any_digit = true;
      scan.take();
    }
  }
  return any_digit;
}

// E, e, D or d with an optional sign and digits; 0 and nothing taken when
// no digit follows the letter, which is then not part of the number.
std::int64_t scan_exponent(DecimalScanner& scan) {
  const int letter = scan.peek();
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return 0;
  const DecimalScanner before_exponent = scan;
  scan.take();
  bool negative = false;
  if (int sign = scan.peek(); sign == '+' || sign == '-') {
    negative = sign == '-';
    scan.take();
  }
  if (!is_digit(scan.peek())) {
    scan = before_exponent;
    return 0;
  }
  std::int64_t exponent = 0;
  while (is_digit(scan.peek())) {
    exponent = std::min(exponent * 10 + (scan.peek() - '0'), kExponentCap);
    scan.take();
  }
  return negative ? -exponent : exponent;
}

// The type suffix after a number, 0 for none.
char scan_suffix(DecimalScanner& scan) {
  const int c = scan.peek();
  if (!is_type_suffix(c)) return 0;
  scan.take();
  return static_cast<char>(c);
}

// The mantissa's digits placed by the exponent: the integer part and what
// rounding it needs to know of the fraction.
struct DecimalValue {
  std::int64_t magnitude = 0;  ///< the integer part, up to kMagnitudeCap
  bool too_big = false;
  int first_fraction_digit = 0;
  bool fraction_rest_nonzero = false;  ///< a digit after the first of the fraction is not 0
  bool fraction_nonzero = false;

  /// Rounded half to even.
  std::int64_t rounded() const {
    const bool up = first_fraction_digit > 5 || (first_fraction_digit == 5 && (fraction_rest_nonzero || magnitude % 2 == 1));
    return up ? magnitude + 1 : magnitude;
  }
};

// `mantissa` is the number's text from its first digit or point to its
// last digit, blanks included.
DecimalValue decimal_value(std::string_view mantissa, std::int64_t exponent) {
  // The value is 0.d0 d1 d2 ... times 10 to the power integer_digits: the
  // first integer_digits digits (zeros past the last) form the integer part.
  std::int64_t digits_before_point = 0;
  bool point_seen = false;
  for (char c : mantissa) {
    if (c == '.') point_seen = true;
    if (is_digit(static_cast<unsigned char>(c)) && !point_seen) ++digits_before_point;
  }
  const std::int64_t integer_digits = digits_before_point + exponent;

  DecimalValue value;
  std::int64_t position = 0;
  for (char c : mantissa) {
    if (!is_digit(static_cast<unsigned char>(c))) continue;
    const int digit = c - '0';
    if (position < integer_digits) {
      if (!value.too_big) value.magnitude = value.magnitude * 10 + digit;
      if (value.magnitude > kMagnitudeCap) value.too_big = true;
    } else {
      if (digit != 0) value.fraction_nonzero = true;
      if (position == integer_digits) {
        value.first_fraction_digit = digit;
      } else if (digit != 0) {
        value.fraction_rest_nonzero = true;
      }
    }
    ++position;
  }
  // Zeros after the last digit, up to the point. A zero magnitude stays zero
  // however far the exponent reaches, so the loop ends within a few steps.
  for (; position < integer_digits && value.magnitude != 0 && !value.too_big; ++position) {
    value.magnitude *= 10;
    if (value.magnitude > kMagnitudeCap) value.too_big = true;
  }
  return value;
}

ParsedNumber parse_decimal(std::string_view text, std::size_t start) {
  // Blanks inside a number are skipped, but a CR before it is not a blank.
  if (start < text.size() && text[start] == '\r') return {0, start};
  DecimalScanner scan{text, start, start};
  bool negative = false;
  if (int c = scan.peek(); c == '+' || c == '-') {
    negative = c == '-';
    scan.take();
  }
  // The mantissa's characters are scanned once to find where it ends and
  // walked again once the exponent is known.
  const std::size_t mantissa_begin = scan.next;
  if (!scan_mantissa(scan)) return {0, start};
  const std::size_t mantissa_end = scan.end;
  const std::int64_t exponent = scan_exponent(scan);
  const char suffix = scan_suffix(scan);

  const DecimalValue value = decimal_value(text.substr(mantissa_begin, mantissa_end - mantissa_begin), exponent);
  if (value.fraction_nonzero && (suffix == '%' || suffix == '&')) raise_error(kTypeMismatch);
  if (value.too_big) raise_error(kOverflow);
  const std::int64_t magnitude = value.rounded();
  return {to_int16(negative ? -magnitude : magnitude), scan.end};
}

}  // namespace

ParsedNumber parse_number(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_leading_space(text[start])) ++start;
  if (start < text.size() && text[start] == '&') return parse_radix(text, start);
  return parse_decimal(text, start);
}

}  // namespace kpg
