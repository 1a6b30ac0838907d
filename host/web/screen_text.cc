/*
 * Turns a shown screen into what a screen reader and the touch controls need. For the graphics
 * screen, put_printed_text first fills the cells, which screen_text then reads through the same
 * row_text as a text screen's. The text comes from the cells, whereas the touch flags depend on
 * the screen's role alone. Only Announcer keeps state between calls.
 */
#include "host/web/screen_text.h"

#include "base/utf8.h"
#include "console/screen_words.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

char32_t shown_character(std::uint8_t code) { return cp437_to_unicode(code); }

// Columns first..last (1-based, inclusive) of `row`, trailing blanks dropped.
std::string row_text(const ShownScreen& screen, int row, int first, int last) {
  while (last >= first && shown_character(screen.cell(row, last).character) == U' ') --last;
  std::string text;
  for (int column = first; column <= last; ++column) append_utf8(text, shown_character(screen.cell(row, column).character));
  return text;
}

}  // namespace

std::string screen_text(const ShownScreen& screen) {
  std::string text;
  if (screen.mode != kTextMode) {
    const ScreenRole& role = screen.role;
    text = role.kind == ScreenRole::kMap && role.dot
               ? "A picture: the map of the province, a red dot in " + place_in_words(role.dot->x, role.dot->y) + "."
               : "A picture: the map of the province.";
    // Without cells there are no rows to read, so the description stands alone.
    if (screen.cells.empty()) return text;
    for (int row = 1; row <= screen.rows; ++row) {
      const std::string line = row_text(screen, row, 1, screen.columns);
      // Blank rows are skipped here, while a text screen keeps those between filled rows as empty
      // lines.
      if (line.find_first_not_of(' ') != std::string::npos) text += '\n' + line;
    }
    return text;
  }
  std::size_t kept = 0;  // length up to the last row that holds something
  for (int row = 1; row <= screen.rows; ++row) {
    if (row > 1) text += '\n';
    text += row_text(screen, row, 1, screen.columns);
    if (!text.empty() && text.back() != '\n') kept = text.size();
  }
  // Rows "A", "", "B", "" build "A\n\nB\n"; kept is 4, so "A\n\nB" remains. An all-blank screen
  // gives an empty string.
  text.resize(kept);
  return text;
}

ScreenAsks screen_asks(const ShownScreen& screen) {
  switch (screen.role.kind) {
    case ScreenRole::kSearchPrompt: return {true, false, false};
    case ScreenRole::kTitle: return {false, true, true};
    case ScreenRole::kHelp:
    case ScreenRole::kParkPage:
    case ScreenRole::kMap:
    case ScreenRole::kSearchResults:
    case ScreenRole::kReport: return {false, true, false};
    case ScreenRole::kNone:
    case ScreenRole::kLoading:
    case ScreenRole::kList:
    case ScreenRole::kSearching: break;
  }
  return {};
}

void put_printed_text(ShownScreen& screen, const GraphicsScreen::PrintedText& printed) {
  screen.columns = GraphicsScreen::kTextColumns;
  screen.rows = GraphicsScreen::kTextRows;
  // Every cell is reset first, so positions not held keep nothing from earlier contents.
  screen.cells.assign(printed.size(), TextCell{});
  for (std::size_t i = 0; i < printed.size(); ++i)
    if (printed[i].held) screen.cells[i].character = printed[i].character;
}

std::string Announcer::at_wait(const ShownScreen& screen) {
  // The number entry waits at every digit; the prompt is one screen, and
  // the digits are the user's own, which a screen reader echoes itself.
  const bool same_prompt = screen.role.kind == ScreenRole::kSearchPrompt && said_kind_ == ScreenRole::kSearchPrompt;
  std::string words = screen_words(screen);
  // Returning here leaves both fields untouched, so a wordless screen in between does not cause
  // the same words to be repeated.
  if (words.empty() || words == said_ || same_prompt) return {};
  said_ = words;
  said_kind_ = screen.role.kind;
  return words;
}

}  // namespace kpg
