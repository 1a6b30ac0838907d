#include "host/terminal/terminal_answers.h"

#include "host/terminal/control_sequence.h"

namespace kpg {
namespace {

constexpr char kEsc = '\x1b';

/// The kitty graphics query: a 1 x 1 image, id 31, only checked (a=q).
constexpr std::string_view kGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kVersionQuery = "\x1b[>0q";  // name and version
constexpr std::string_view kKittyKeyboardQuery = "\x1b[?u";  // kitty keyboard flags
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";
// Ended by ST, which every terminal asked parses (mlterm takes BEL there
// for part of the string); the answer tells how the terminal ends one.
constexpr std::string_view kCursorColourQuery = "\x1b]12;?\x1b\\";
constexpr std::string_view kSizes =
    "\x1b[16t"    // cell size in pixels
    "\x1b[14t";   // text area in pixels
constexpr std::string_view kDeviceAttributes = "\x1b[c";  // answered by all, and last

/// The names terminals that speak kitty's graphics protocol give in their
/// XTVERSION answer ("kitty(0.26.5)", "WezTerm 20230712", "Konsole 22.12.3").
constexpr std::string_view kKittyGraphicsTerminals[] = {"kitty", "WezTerm", "Konsole", "ghostty"};

/// Whether the CSI sequence is an answer; if so it is taken in.
bool take_control(const ControlSequence& control, TerminalAnswers& answers) {
  const Parameters values(control.parameters);
  if (control.marker == '?' && control.final == 'c' && control.intermediates.empty()) {
    answers.device_attributes = true;
    answers.terminal_class = values.at(0, 0);
    for (int i = 1; i < values.count(); ++i)
      if (values.at(i, 0) == 4) answers.sixel = true;
    return true;
  }
  if (control.marker == '?' && control.final == 'u' && control.intermediates.empty()) {
    answers.kitty_keyboard = true;
    return true;
  }
  const int what = values.at(0, 0);
  if (control.plain() && control.final == 't' && values.count() == 3 && (what == 6 || what == 4)) {
    if (what == 6) {
      answers.cell_height = values.at(1, 0);
      answers.cell_width = values.at(2, 0);
    } else {
      answers.area_height = values.at(1, 0);
      answers.area_width = values.at(2, 0);
    }
    return true;
  }
  return false;
}

void take_string(const ControlSequence& string, bool bel_ended, TerminalAnswers& answers) {
  const std::string_view text = string.parameters;
  if (string.introducer == ']' && text.starts_with("12;") && text.size() > 3 && text.find('?') == std::string_view::npos) {
    answers.cursor_colour = std::string(text.substr(3));
    answers.string_end = bel_ended ? "\a" : "\x1b\\";
  }
  if (string.introducer == 'P' && text.starts_with(">|")) answers.version = std::string(text.substr(2));
  // DECRQSS's answer for DECSCUSR: 1 $ r, the number, " q".
  if (string.introducer == 'P' && text.starts_with("1$r") && text.ends_with(" q") && text.size() == 6 &&
      text[3] >= '0' && text[3] <= '6')
    answers.cursor_style = text[3] - '0';
  if (string.introducer == '_' && text.starts_with("G")) {
    const std::size_t end = text.find(';');
    const std::string_view keys = text.substr(1, end == std::string_view::npos ? text.size() : end - 1);
    const std::string_view message = end == std::string_view::npos ? "" : text.substr(end + 1);
    if (keys.find("i=31") != std::string_view::npos && message == "OK") answers.kitty_graphics = true;
  }
}

}  // namespace

std::string startup_queries() { return std::string(kVersionQuery) + std::string(kSizes) + std::string(kDeviceAttributes); }

std::string graphics_query() { return std::string(kGraphicsQuery); }

bool parses_later_queries(const TerminalAnswers& first) {
  return first.device_attributes && (first.terminal_class >= 62 || !first.version.empty());
}

bool may_show_kitty_graphics(const TerminalAnswers& answers) {
  if (answers.kitty_graphics) return false;
  for (std::string_view name : kKittyGraphicsTerminals)
    if (answers.version.starts_with(name)) return true;
  return false;
}

std::string first_round(const QueryRounds&) { return startup_queries(); }

std::string second_round(const QueryRounds& rounds, const TerminalAnswers& first) {
  if (!parses_later_queries(first)) return {};
  std::string queries(kKittyKeyboardQuery);
  if (rounds.strings) {
    queries += kCursorStyleQuery;
    queries += kCursorColourQuery;
    if (rounds.graphics && may_show_kitty_graphics(first)) queries += kGraphicsQuery;
  }
  return queries + std::string(kDeviceAttributes);
}

std::size_t read_answers(std::string_view bytes, bool complete, TerminalAnswers& answers, std::string& other) {
  std::size_t at = 0;
  while (at < bytes.size() && !answers.device_attributes) {
    if (bytes[at] != kEsc) {
      other.push_back(bytes[at++]);
      continue;
    }
    const ScanResult scanned = scan_sequence(bytes, at);
    const ControlSequence& sequence = scanned.sequence;
    switch (scanned.what) {
      case Scanned::kIncomplete:
        if (!complete) return at;
        other.append(bytes.substr(at));
        return bytes.size();
      case Scanned::kNone:  // Alt with a key: the key decoder's
        other.push_back(bytes[at++]);
        break;
      case Scanned::kMalformed:
        other.append(bytes.substr(at, sequence.length));
        at += sequence.length;
        break;
      case Scanned::kSequence:
        if (sequence.introducer == 'P' || sequence.introducer == '_' || sequence.introducer == ']') {
          // A string is an answer, known or not.
          take_string(sequence, bytes[at + sequence.length - 1] == '\a', answers);
        } else if (sequence.introducer == 'O' || !take_control(sequence, answers)) {
          other.append(bytes.substr(at, sequence.length));
        }
        at += sequence.length;
        break;
    }
  }
  return at;
}

}  // namespace kpg
