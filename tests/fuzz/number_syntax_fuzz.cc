// Feeds arbitrary text to the number syntax. Besides crashes and sanitizer
// reports it checks two invariants:
//   - the number ends at `end`: converting only the text up to there gives
//     the same value and the same end;
//   - for plain decimals short enough for long double to be exact in its
//     rounding decision, the value is the nearest integer, halves to even.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/error.h"
#include "datafile/number_syntax.h"

namespace {

struct Outcome {
  int error = 0;
  int value = 0;
  std::size_t end = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome convert(std::string_view text) {
  try {
    const kpg::ParsedNumber parsed = kpg::parse_number(text);
    return {0, parsed.value, parsed.end};
  } catch (const kpg::ProgramError& error) {
    return {error.number(), 0, 0};
  }
}

// -?d{1,7}(.d{0,6})? : at most 13 significant digits.
bool is_plain_decimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (digits == 0 || digits > 7) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  ++i;
  std::size_t fraction = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++fraction;
  return i == text.size() && fraction <= 6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome whole = convert(text);
  if (whole.error != 0 && whole.error != kpg::kOverflow && whole.error != kpg::kTypeMismatch) std::abort();
  if (whole.error == 0) {
    if (whole.end > size) std::abort();
    if (convert(text.substr(0, whole.end)) != whole) std::abort();
  }

  if (is_plain_decimal(text)) {
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(std::strtold(std::string(text).c_str(), nullptr));
    const Outcome expected = rounded < -32768.0L || rounded > 32767.0L
                                 ? Outcome{kpg::kOverflow, 0, 0}
                                 : Outcome{0, static_cast<int>(rounded), size};
    if (whole != expected) std::abort();
  }
  return 0;
}
