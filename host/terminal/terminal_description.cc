#include "host/terminal/terminal_description.h"

#include <chafa.h>
#include <langinfo.h>

#include <cstring>

#include <memory>
#include <string_view>

extern char** environ;

namespace kpg {
namespace {

std::string_view value_of(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    std::string_view view = entry;
    if (view.size() > name.size() && view.starts_with(name) && view[name.size()] == '=')
      return view.substr(name.size() + 1);
  }
  return {};
}

/// What the environment hints at, through libchafa's database of terminals
/// (TERM, TERM_PROGRAM, KITTY_WINDOW_ID, ...).
struct Hints {
  bool kitty = false;
  bool sixel = false;
  bool iterm = false;
  bool direct_colour = false;
};

Hints hints_of(const std::vector<std::string>& environment) {
  std::vector<gchar*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
  envp.push_back(nullptr);
  std::unique_ptr<ChafaTermInfo, void (*)(ChafaTermInfo*)> info(
      chafa_term_db_detect(chafa_term_db_get_default(), envp.data()), chafa_term_info_unref);
  auto has = [&](ChafaTermSeq seq) { return chafa_term_info_have_seq(info.get(), seq) != FALSE; };
  Hints hints;
  hints.kitty = has(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  hints.sixel = has(CHAFA_TERM_SEQ_BEGIN_SIXELS);
  hints.iterm = has(CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
  const std::string_view colorterm = value_of(environment, "COLORTERM");
  hints.direct_colour = has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT) || colorterm == "truecolor" || colorterm == "24bit";
  return hints;
}

}  // namespace

Multiplexer multiplexer_of(const std::vector<std::string>& environment) {
  const std::string_view term = value_of(environment, "TERM");
  if (!value_of(environment, "TMUX").empty() || term.starts_with("tmux")) return Multiplexer::kTmux;
  if (!value_of(environment, "STY").empty() || term.starts_with("screen")) return Multiplexer::kScreen;
  return Multiplexer::kNone;
}

bool may_ask_graphics(const std::vector<std::string>& environment) {
  const std::string_view term = value_of(environment, "TERM");
  return multiplexer_of(environment) != Multiplexer::kScreen && !term.starts_with("linux");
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
    description.graphics = GraphicsProtocol::kNone;
  } else if (answers.kitty_graphics || (ask_hints && hints.kitty)) {
    description.graphics = GraphicsProtocol::kKitty;
  } else if (answers.sixel || (ask_hints && hints.sixel)) {
    description.graphics = GraphicsProtocol::kSixel;
  } else if (hints.iterm) {
    description.graphics = GraphicsProtocol::kIterm;
  }
  description.colours = terminfo.colours;
  description.direct_colour = terminfo.colours >= (1 << 24) || hints.direct_colour;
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
  description.sequences = terminfo.sequences;
  // Entries of terminals that take the shape sequence often lack it
  // (xterm-kitty's); a terminal that tells its version is of the age that
  // takes it (xterm, kitty, foot, WezTerm, tmux).
  TerminalSequences& sequences = description.sequences;
  if (sequences.cursor_block.empty() && !answers.version.empty()) {
    sequences.cursor_block = "\x1b[1 q";
    sequences.cursor_underline = "\x1b[3 q";
    sequences.cursor_default = "\x1b[0 q";
  }
  return description;
}

std::string summary(const TerminalDescription& terminal) {
  static constexpr const char* kGraphics[] = {"symbols", "sixel", "kitty", "iTerm2"};
  static constexpr const char* kMultiplexer[] = {"none", "tmux", "screen"};
  return std::string("graphics ") + kGraphics[static_cast<int>(terminal.graphics)] + ", " +
         std::to_string(terminal.colours) + " colours" + (terminal.direct_colour ? " and 24-bit" : "") + ", " +
         (terminal.utf8 ? "UTF-8" : "ASCII") + ", cell " + std::to_string(terminal.cell_width) + " x " +
         std::to_string(terminal.cell_height) + " pixels, multiplexer " +
         kMultiplexer[static_cast<int>(terminal.multiplexer)] + ", kitty keys " +
         (terminal.kitty_keyboard ? "yes" : "no") + ", cursor shapes " +
         (terminal.sequences.cursor_block.empty() ? "no" : "yes") + ", " + (terminal.answered ? "answered" : "silent") +
         (terminal.version.empty() ? "" : " (" + terminal.version + ")");
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::vector<std::string> process_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

}  // namespace kpg
