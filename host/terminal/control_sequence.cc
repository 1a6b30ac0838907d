#include "host/terminal/control_sequence.h"

namespace kpg {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
/// The most bytes a CSI or SS3 sequence may take before its final byte.
constexpr std::size_t kLongest = 64;

bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool is_marker(unsigned char c) { return c >= 0x3C && c <= 0x3F; }

ScanResult incomplete() { return {Scanned::kIncomplete, {}}; }

ScanResult malformed(ControlSequence sequence, std::size_t length) {
  sequence.length = length;
  return {Scanned::kMalformed, sequence};
}

ScanResult whole(ControlSequence sequence, std::size_t length) {
  sequence.length = length;
  return {Scanned::kSequence, sequence};
}

/// CSI or SS3 from the ESC at `at`.
ScanResult scan_control(std::string_view bytes, std::size_t at, char introducer) {
  ControlSequence sequence;
  sequence.introducer = introducer;
  std::size_t i = at + 2;
  if (i == bytes.size()) return incomplete();
  if (introducer == '[' && bytes[i] == '[') {  // the Linux console's F1-F5
    if (i + 1 == bytes.size()) return incomplete();
    sequence.marker = '[';
    const auto c = static_cast<unsigned char>(bytes[i + 1]);
    if (c < 0x20 || c > 0x7E) return malformed(sequence, 3);
    sequence.final = static_cast<char>(c);
    return whole(sequence, 4);
  }
  if (is_marker(static_cast<unsigned char>(bytes[i]))) sequence.marker = bytes[i++];
  const std::size_t parameters = i;
  while (i < bytes.size() && i - at < kLongest && is_parameter(static_cast<unsigned char>(bytes[i]))) ++i;
  sequence.parameters = bytes.substr(parameters, i - parameters);
  // The bound before any byte after it is looked at, so that where the
  // bytes end makes no difference.
  if (i - at >= kLongest) return malformed(sequence, i - at);
  // rxvt's Shift with an editing key (see the header).
  if (i < bytes.size() && bytes[i] == '$' && introducer == '[' && sequence.marker == 0) {
    sequence.final = '$';
    return whole(sequence, i + 1 - at);
  }
  const std::size_t intermediates = i;
  while (i < bytes.size() && i - at < kLongest && is_intermediate(static_cast<unsigned char>(bytes[i]))) ++i;
  sequence.intermediates = bytes.substr(intermediates, i - intermediates);
  if (i - at >= kLongest) return malformed(sequence, i - at);
  if (i == bytes.size()) return incomplete();
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (!is_final(c)) return malformed(sequence, i - at);
  sequence.final = static_cast<char>(c);
  return whole(sequence, i + 1 - at);
}

/// Whether ESC P, ESC _ or ESC ] at `at` opens a string, known from the
/// byte after the introducer.
bool opens_string(char introducer, char first) {
  const bool digit = first >= '0' && first <= '9';
  return (introducer == 'P' && (first == '>' || digit)) || (introducer == '_' && first == 'G') ||
         (introducer == ']' && digit);
}

ScanResult scan_string(std::string_view bytes, std::size_t at) {
  ControlSequence sequence;
  sequence.introducer = bytes[at + 1];
  const std::size_t text = at + 2;
  for (std::size_t i = text; i < bytes.size(); ++i) {
    if (bytes[i] == kBel) {
      sequence.parameters = bytes.substr(text, i - text);
      return whole(sequence, i + 1 - at);
    }
    if (bytes[i] != kEsc) continue;
    if (i + 1 == bytes.size()) return incomplete();
    // Any ESC but ST's breaks the string off and starts what comes next.
    if (bytes[i + 1] != '\\') return malformed(sequence, i - at);
    sequence.parameters = bytes.substr(text, i - text);
    return whole(sequence, i + 2 - at);
  }
  return incomplete();
}

}  // namespace

bool ControlSequence::plain() const {
  if (marker != 0 || !intermediates.empty()) return false;
  for (char c : parameters)
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return false;
  return true;
}

ScanResult scan_sequence(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return incomplete();
  const char introducer = bytes[at + 1];
  switch (introducer) {
    case '[': case 'O':
      return scan_control(bytes, at, introducer);
    case 'P': case '_': case ']':
      if (at + 2 == bytes.size()) return incomplete();  // Alt with it, or a string's start
      if (opens_string(introducer, bytes[at + 2])) return scan_string(bytes, at);
      return {Scanned::kNone, {}};
    default:
      return {Scanned::kNone, {}};
  }
}

int Parameters::count() const {
  if (text_.empty()) return 0;
  int count = 1;
  for (char c : text_)
    if (c == ';') ++count;
  return count;
}

int Parameters::at(int index, int otherwise) const {
  int current = 0;
  bool in_sub_parameter = false;
  int value = 0;
  int digits = 0;
  for (char c : text_) {
    if (c == ';') {
      if (current == index) break;
      ++current;
      value = 0;
      digits = 0;
      in_sub_parameter = false;
    } else if (current != index || in_sub_parameter) {
      continue;
    } else if (c == ':') {
      in_sub_parameter = true;
    } else if (c >= '0' && c <= '9' && digits < 7) {
      value = value * 10 + (c - '0');
      ++digits;
    }
  }
  if (current != index || digits == 0) return otherwise;
  return value;
}

}  // namespace kpg
