#include "host/terminal/terminal_answers.h"

#include <vector>

namespace kpg {
namespace {

constexpr char kEsc = '\x1b';

/// The kitty graphics query: a 1 x 1 image, id 31, only checked (a=q).
constexpr std::string_view kGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kOtherQueries =
    "\x1b[?u"     // kitty keyboard flags
    "\x1b[>0q"    // name and version
    "\x1b[16t"    // cell size in pixels
    "\x1b[14t"    // text area in pixels
    "\x1b[c";     // primary device attributes: answered by all, and last

std::vector<int> numbers(std::string_view text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (values.back() < 1'000'000) values.back() = values.back() * 10 + (c - '0');
    } else if (c == ';') {
      values.push_back(0);
    }
  }
  return values;
}

enum class Scan { kDone, kIncomplete, kMalformed };

/// A control sequence from the ESC at `at`: its private marker (or 0), its
/// parameters and final byte, and its length.
struct Control {
  char marker = 0;
  std::string_view parameters;
  char final = 0;
  std::size_t length = 0;
};

Scan scan_control(std::string_view bytes, std::size_t at, Control& control) {
  std::size_t i = at + 2;
  if (i < bytes.size() && bytes[i] >= 0x3C && bytes[i] <= 0x3F) control.marker = bytes[i++];
  const std::size_t first = i;
  for (; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) {
      control.parameters = bytes.substr(first, i - first);
      control.final = static_cast<char>(c);
      control.length = i + 1 - at;
      return Scan::kDone;
    }
    if (c < 0x20 || c > 0x3F) {
      control.length = i - at;
      return Scan::kMalformed;
    }
  }
  return Scan::kIncomplete;
}

/// A string sequence (DCS, APC, OSC) from the ESC at `at`, ended by ST or
/// BEL: its text and length.
Scan scan_string(std::string_view bytes, std::size_t at, std::string_view& text, std::size_t& length) {
  for (std::size_t i = at + 2; i < bytes.size(); ++i) {
    if (bytes[i] == '\a') {
      text = bytes.substr(at + 2, i - at - 2);
      length = i + 1 - at;
      return Scan::kDone;
    }
    if (bytes[i] == kEsc) {
      if (i + 1 == bytes.size()) return Scan::kIncomplete;
      if (bytes[i + 1] != '\\') {
        length = i - at;
        return Scan::kMalformed;
      }
      text = bytes.substr(at + 2, i - at - 2);
      length = i + 2 - at;
      return Scan::kDone;
    }
  }
  return Scan::kIncomplete;
}

/// Whether the control sequence is an answer; if so it is taken in.
bool take_control(const Control& control, TerminalAnswers& answers) {
  const std::vector<int> values = numbers(control.parameters);
  if (control.marker == '?' && control.final == 'c') {
    answers.device_attributes = true;
    for (std::size_t i = 1; i < values.size(); ++i)
      if (values[i] == 4) answers.sixel = true;
    return true;
  }
  if (control.marker == '?' && control.final == 'u') {
    answers.kitty_keyboard = true;
    return true;
  }
  if (control.marker == 0 && control.final == 't' && values.size() == 3 && (values[0] == 6 || values[0] == 4)) {
    if (values[0] == 6) {
      answers.cell_height = values[1];
      answers.cell_width = values[2];
    } else {
      answers.area_height = values[1];
      answers.area_width = values[2];
    }
    return true;
  }
  return false;
}

void take_string(char kind, std::string_view text, TerminalAnswers& answers) {
  if (kind == 'P' && text.starts_with(">|")) answers.version = std::string(text.substr(2));
  if (kind == '_' && text.starts_with("G")) {
    const std::size_t end = text.find(';');
    const std::string_view keys = text.substr(1, end == std::string_view::npos ? text.size() : end - 1);
    const std::string_view message = end == std::string_view::npos ? "" : text.substr(end + 1);
    if (keys.find("i=31") != std::string_view::npos && message == "OK") answers.kitty_graphics = true;
  }
}

}  // namespace

std::string startup_queries(bool graphics_query) {
  std::string queries;
  if (graphics_query) queries += kGraphicsQuery;
  queries += kOtherQueries;
  return queries;
}

std::size_t read_answers(std::string_view bytes, bool complete, TerminalAnswers& answers, std::string& other) {
  std::size_t at = 0;
  auto give_rest = [&] {
    if (!complete) return at;
    other.append(bytes.substr(at));
    return bytes.size();
  };
  while (at < bytes.size() && !answers.device_attributes) {
    if (bytes[at] != kEsc) {
      other.push_back(bytes[at++]);
      continue;
    }
    if (at + 1 == bytes.size()) return give_rest();
    const char kind = bytes[at + 1];
    if (kind == '[') {
      Control control;
      Scan scan = scan_control(bytes, at, control);
      if (scan == Scan::kIncomplete) return give_rest();
      if (scan == Scan::kMalformed || !take_control(control, answers)) other.append(bytes.substr(at, control.length));
      at += control.length;
    } else if (kind == 'P' || kind == '_' || kind == ']') {
      std::string_view text;
      std::size_t length = 0;
      Scan scan = scan_string(bytes, at, text, length);
      if (scan == Scan::kIncomplete) return give_rest();
      if (scan == Scan::kMalformed) {
        other.append(bytes.substr(at, length));
      } else {
        take_string(kind, text, answers);
      }
      at += length;
    } else {
      other.push_back(bytes[at++]);
    }
  }
  return at;
}

}  // namespace kpg
