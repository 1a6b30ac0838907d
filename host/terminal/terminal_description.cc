#include "host/terminal/terminal_description.h"

#include <langinfo.h>

#include <charconv>
#include <cstring>
#include <system_error>
#include <string_view>

extern char** environ;

namespace kpg {
namespace {

// The view points into the entry's own string, so it must not outlive `environment`. The '=' test
// keeps TERM from matching TERM_PROGRAM=x. The first matching entry wins, and a variable set to
// nothing looks the same as one not set.
std::string_view value_of(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    std::string_view view = entry;
    if (view.size() > name.size() && view.starts_with(name) && view[name.size()] == '=')
      return view.substr(name.size() + 1);
  }
  return {};
}

/// What the environment hints at: what a terminal of the name TERM gives,
/// or one that sets a variable of its own, is known to show. Where TERM
/// names the Linux console the other variables were inherited from
/// elsewhere and say nothing.
struct Hints {
  bool kitty = false;
  bool sixel = false;
  bool iterm = false;
  bool direct_colour = false;
};

// kPrefix with an empty rule value accepts any non-empty value, which is how VTE_VERSION counts by
// merely being set.
enum class Match { kExact, kPrefix, kAtLeast };

struct HintRule {
  std::string_view variable;
  Match match;
  std::string_view value;  ///< for kAtLeast, a number
  Hints hints;
};

// {kitty, sixel, iterm, direct colour}. Konsole shows sixel from 22.04.
constexpr HintRule kHintRules[] = {
    {"TERM", Match::kExact, "xterm-256color", {false, false, false, true}},
    {"TERM", Match::kExact, "xterm-direct", {false, false, false, true}},
    {"TERM", Match::kExact, "st-256color", {false, false, false, true}},
    {"TERM", Match::kExact, "xterm-kitty", {true, false, false, true}},
    {"TERM", Match::kPrefix, "foot", {false, true, false, false}},
    {"TERM", Match::kExact, "mlterm", {false, true, false, false}},
    {"TERM", Match::kPrefix, "yaft", {false, true, false, false}},
    {"VTE_VERSION", Match::kPrefix, "", {false, false, false, true}},
    {"KONSOLE_VERSION", Match::kAtLeast, "220370", {false, true, false, false}},
    {"TERM_PROGRAM", Match::kExact, "WezTerm", {false, true, false, false}},
    {"TERM_PROGRAM", Match::kExact, "iTerm.app", {false, false, true, true}},
    {"LC_TERMINAL", Match::kExact, "iTerm2", {false, false, true, true}},
};

bool matches(const HintRule& rule, std::string_view value) {
  switch (rule.match) {
    case Match::kExact: return value == rule.value;
    case Match::kPrefix: return !value.empty() && value.starts_with(rule.value);
    // The whole value must be a number: against 220370, "220401" passes, while "22.04" fails
    // because parsing stops at the dot. An empty or overflowing value fails through `error`.
    case Match::kAtLeast: {
      long long number = 0, least = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      std::from_chars(rule.value.data(), rule.value.data() + rule.value.size(), least);
      return error == std::errc() && end == value.data() + value.size() && number >= least;
    }
  }
  return false;
}

Hints hints_of(const std::vector<std::string>& environment) {
  const bool console = value_of(environment, "TERM").starts_with("linux");
  Hints hints;
  // Rules only add hints, so their order does not matter and several may apply:
  // TERM=xterm-256color with KONSOLE_VERSION=220401 gives both 24-bit colour and sixel.
  for (const HintRule& rule : kHintRules) {
    if (console && rule.variable != "TERM") continue;
    if (!matches(rule, value_of(environment, rule.variable))) continue;
    hints.kitty |= rule.hints.kitty;
    hints.sixel |= rule.hints.sixel;
    hints.iterm |= rule.hints.iterm;
    hints.direct_colour |= rule.hints.direct_colour;
  }
  const std::string_view colorterm = value_of(environment, "COLORTERM");
  hints.direct_colour |= colorterm == "truecolor" || colorterm == "24bit";
  return hints;
}

}  // namespace

// tmux is tested first because TERM inside it is often screen*: TMUX set with TERM=screen-256color
// must give kTmux, not kScreen.
Multiplexer multiplexer_of(const std::vector<std::string>& environment) {
  const std::string_view term = value_of(environment, "TERM");
  if (!value_of(environment, "TMUX").empty() || term.starts_with("tmux")) return Multiplexer::kTmux;
  if (!value_of(environment, "STY").empty() || term.starts_with("screen")) return Multiplexer::kScreen;
  return Multiplexer::kNone;
}

bool may_ask_strings(const std::vector<std::string>& environment) {
  const std::string_view term = value_of(environment, "TERM");
  return multiplexer_of(environment) != Multiplexer::kScreen && !term.starts_with("linux");
}

// The first test already rules out screen and the Linux console; the second adds tmux, which does
// get the other string queries.
bool may_ask_graphics(const std::vector<std::string>& environment) {
  return may_ask_strings(environment) && multiplexer_of(environment) == Multiplexer::kNone;
}

TerminalDescription describe_terminal(const Terminfo& terminfo, const std::vector<std::string>& environment,
                                      bool utf8, const TerminalAnswers& answers, int columns, int rows,
                                      int pixels_width, int pixels_height) {
  const Hints hints = hints_of(environment);
  TerminalDescription description;
  description.multiplexer = multiplexer_of(environment);
  description.answered = answers.device_attributes;
  description.version = answers.version;
  // A terminal that answered has said what it takes; the hints stand in
  // for one that did not (iTerm2's protocol has no query: its hint stays).
  const bool ask_hints = !answers.device_attributes;
  if (description.multiplexer != Multiplexer::kNone) {
    description.graphics = PictureProtocol::kSymbols;
  } else if (answers.kitty_graphics || (ask_hints && hints.kitty)) {
    description.graphics = PictureProtocol::kKitty;
  } else if (answers.sixel || (ask_hints && hints.sixel)) {
    description.graphics = PictureProtocol::kSixel;
  } else if (hints.iterm) {
    description.graphics = PictureProtocol::kIterm;
  }
  // The user's wish for no colour: text as on a terminal without colours.
  const bool no_colour = !value_of(environment, "NO_COLOR").empty();
  description.colours = no_colour ? 0 : terminfo.colours;
  description.direct_colour = !no_colour && (terminfo.colours >= (1 << 24) || hints.direct_colour);
  const std::string_view reading = value_of(environment, "PARKGUIDE_SCREEN_READER");
  description.reading_mode = !reading.empty() && reading != "0";
  description.utf8 = utf8;
  if (answers.cell_width > 0 && answers.cell_height > 0) {
    description.cell_width = answers.cell_width;
    description.cell_height = answers.cell_height;
  } else if (columns > 0 && rows > 0) {
    const bool area_answered = answers.area_width > 0 && answers.area_height > 0;
    const int width = area_answered ? answers.area_width : pixels_width;
    const int height = area_answered ? answers.area_height : pixels_height;
    description.cell_width = width / columns;
    description.cell_height = height / rows;
    if (description.cell_width == 0 || description.cell_height == 0) description.cell_width = description.cell_height = 0;
  }
  description.kitty_keyboard = answers.kitty_keyboard;
  description.keypad_told_apart =
      description.multiplexer == Multiplexer::kNone && answers.version.starts_with("XTerm(");
  description.control_strings = may_ask_strings(environment);
  description.sequences = terminfo.sequences;
  // The cursor's shape changes only where it can be given back as it was
  // found: on a terminal that told it (xterm, kitty, mlterm). Entries of
  // terminals that take the shape sequence often lack it (xterm-kitty's,
  // mlterm's); one that tells its shape takes it. Elsewhere the shape is
  // the user's (a block where Ins wants one is then the very-visible
  // cursor, which ending full-screen mode puts back by itself).
  TerminalSequences& sequences = description.sequences;
  if (answers.cursor_style < 0) {
    sequences.cursor_block.clear();
    sequences.cursor_underline.clear();
    sequences.cursor_default.clear();
  } else {
    if (sequences.cursor_block.empty()) {
      sequences.cursor_block = "\x1b[1 q";
      sequences.cursor_underline = "\x1b[3 q";
    }
    // The shape it had goes back at the end, not the one of its settings
    // (a blinking block where the user chose a steady one).
    sequences.cursor_default = "\x1b[" + std::to_string(answers.cursor_style) + " q";
  }
  if (description.control_strings && !answers.cursor_colour.empty()) {
    description.cursor_colour = answers.cursor_colour;
    description.string_end = answers.string_end;
  }
  description.alternate_screen = terminfo.alternate_screen && description.multiplexer != Multiplexer::kScreen;
  return description;
}

// No default case, so that a compiler warning on switches can point at an enumerator added without
// a name; "?" is left for values outside the enum.
std::string_view protocol_name(PictureProtocol protocol) {
  switch (protocol) {
    case PictureProtocol::kSymbols: return "symbols";
    case PictureProtocol::kSixel: return "sixel";
    case PictureProtocol::kKitty: return "kitty";
    case PictureProtocol::kIterm: return "iTerm2";
  }
  return "?";
}

std::string_view multiplexer_name(Multiplexer multiplexer) {
  switch (multiplexer) {
    case Multiplexer::kNone: return "none";
    case Multiplexer::kTmux: return "tmux";
    case Multiplexer::kScreen: return "screen";
  }
  return "?";
}

std::string summary(const TerminalDescription& terminal) {
  return "graphics " + std::string(protocol_name(terminal.graphics)) + ", " +
         std::to_string(terminal.colours) + " colours" + (terminal.direct_colour ? " and 24-bit" : "") + ", " +
         (terminal.utf8 ? "UTF-8" : "ASCII") + ", cell " + std::to_string(terminal.cell_width) + " x " +
         std::to_string(terminal.cell_height) + " pixels, multiplexer " +
         std::string(multiplexer_name(terminal.multiplexer)) + ", kitty keys " +
         (terminal.kitty_keyboard ? "yes" : "no") + (terminal.keypad_told_apart ? ", keypad apart" : "") +
         ", cursor shapes " +
         (terminal.sequences.cursor_block.empty() ? "no" : "yes") + ", cursor colour " +
         (terminal.cursor_colour.empty() ? "not told" : terminal.cursor_colour) +
         (terminal.reading_mode ? ", reading mode" : "") + ", " + (terminal.answered ? "answered" : "silent") +
         (terminal.version.empty() ? "" : " (" + terminal.version + ")");
}

// Needs setlocale() to have run, as make_terminal_host does first: until then a process is in the
// "C" locale, whatever its environment says.
bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Returns a copy, so the result may outlive `environment`, unlike the view it is made from.
std::string environment_value(const std::vector<std::string>& environment, std::string_view name) {
  return std::string(value_of(environment, name));
}

// The strings are copied, so later changes to the process's environment do not reach a list
// already taken. `environ` itself may be null, for instance after clearenv(), which gives an empty
// list.
std::vector<std::string> process_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

}  // namespace kpg
