/*
 * Turns a copied screen into words: the whole page, the entry under the cursor, or what is worth
 * announcing when the program waits for a key. Everything is read from the cells through row_text,
 * except the map's dot, which is averaged from the pixels. Announcer::at_wait recognises a page by
 * the phrases on it and carries three things from one wait to the next: the last words said, the
 * current park's name and whether a search is under way.
 */
#include "host/web/screen_text.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

char32_t shown_character(std::uint8_t code) { return cp437_to_unicode(code); }

// Columns first..last (1-based, inclusive) of `row`, trailing blanks dropped.
std::string row_text(const ShownScreen& screen, int row, int first, int last) {
  while (last >= first && shown_character(screen.cell(row, last).character) == U' ') --last;
  // On a blank row `last` has dropped below `first`, so the result is empty; callers take that as
  // the sign of a blank row.
  std::string text;
  for (int column = first; column <= last; ++column) append_utf8(text, shown_character(screen.cell(row, column).character));
  return text;
}


// The rows' text as sentences on one line. On the graphics screen's 40
// columns a row that fills the width runs on into the next, as the
// console wrapped it; the text pages' rows are written whole.
std::string rows_as_line(const ShownScreen& screen, int first, int last) {
  std::string line;
  bool ran_on = false;
  for (int row = first; row <= last; ++row) {
    std::string text = row_text(screen, row, 1, screen.columns);
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!line.empty() && !ran_on) line += ' ';
    // After a row that ran on, leading blanks stay because they may be the gap between two words;
    // otherwise they are indentation and go.
    line += ran_on ? text : text.substr(start);
    ran_on = screen.mode != kTextMode && static_cast<int>(text.size()) >= screen.columns;
  }
  return line;
}

std::optional<std::pair<int, int>> dot_place(const ShownScreen& screen);

// Rows count from 1, so 0 can mean "not found". The topmost match wins, and a phrase split over
// two rows is not seen.
int find_row(const ShownScreen& screen, std::string_view wanted) {
  for (int row = 1; row <= screen.rows; ++row)
    if (row_text(screen, row, 1, screen.columns).find(wanted) != std::string::npos) return row;
  return 0;
}

}  // namespace

std::string screen_text(const ShownScreen& screen) {
  std::string text;
  if (screen.mode != kTextMode) {
    const auto dot = dot_place(screen);
    text = dot ? "A picture: the map of the province, a red dot in " + place_in_words(dot->first, dot->second) + "."
               : "A picture: the map of the province.";
    if (screen.cells.empty()) return text;
    // Text printed over the picture follows on lines of its own, without the blank rows that a
    // text page keeps.
    for (int row = 1; row <= screen.rows; ++row) {
      const std::string line = row_text(screen, row, 1, screen.columns);
      if (line.find_first_not_of(' ') != std::string::npos) text += '\n' + line;
    }
    return text;
  }
  // Blank rows inside the page stay, those at its end go: rows "A", "", "B", "", "" build 6
  // characters, and `kept` stops at 4, just after the B.
  std::size_t kept = 0;  // length up to the last row that holds something
  for (int row = 1; row <= screen.rows; ++row) {
    if (row > 1) text += '\n';
    text += row_text(screen, row, 1, screen.columns);
    if (!text.empty() && text.back() != '\n') kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string pointed_text(const ShownScreen& screen) {
  if (screen.mode != kTextMode || screen.cells.empty()) return {};
  const int row = std::clamp(screen.cursor.row, 1, screen.rows);
  const int first = std::clamp(screen.cursor.column, 1, screen.columns);
  int last = first;
  while (last < screen.columns) {
    // Two blanks in a row end the entry, a single one belongs to it: from column 1 of "Elk Lake
    // Open" the loop stops at column 8. The check on last + 1 keeps last + 2 inside the row.
    const bool gap = last + 1 < screen.columns && shown_character(screen.cell(row, last + 1).character) == U' ' &&
                     shown_character(screen.cell(row, last + 2).character) == U' ';
    if (gap) break;
    ++last;
  }
  std::string text = row_text(screen, row, first, last);
  const std::size_t start = text.find_first_not_of(' ');
  // With only blanks at the cursor, the whole row is the better answer.
  if (start == std::string::npos) return row_text(screen, row, 1, screen.columns);
  return text.substr(start);
}

ScreenAsks screen_asks(const ShownScreen& screen) {
  if (screen.mode != kTextMode) return {false, true};
  if (screen.cells.empty()) return {};
  ScreenAsks asks;
  const int cursor_row = std::clamp(screen.cursor.row, 1, screen.rows);
  // Only the cursor's row counts, so the same prompt elsewhere on the page does not ask for a
  // number.
  asks.number = row_text(screen, cursor_row, 1, screen.columns).starts_with("Enter search criteria:");
  for (int row = 1; row <= screen.rows && !asks.any_key; ++row) {
    const std::string text = row_text(screen, row, 1, screen.columns);
    // "any other key" does not contain "any key", so both are looked for.
    asks.any_key = text.find("any key") != std::string::npos || text.find("any other key") != std::string::npos;
  }
  return asks;
}

// Replaces the cells but leaves the pixels alone. dot_place later uses these cells to tell printed
// text from the dot, and needs the full text grid for that.
void put_printed_text(ShownScreen& screen, const GraphicsScreen::PrintedText& printed) {
  screen.columns = GraphicsScreen::kTextColumns;
  screen.rows = GraphicsScreen::kTextRows;
  screen.cells.assign(printed.size(), TextCell{});
  for (std::size_t i = 0; i < printed.size(); ++i)
    if (printed[i].held) screen.cells[i].character = printed[i].character;
}

// Splits the 320 x 200 picture into thirds, with whole-number bounds at x 106 and 213, y 66 and
// 133. So (250, 20) is "the north-east" and (160, 150) is "the south".
std::string place_in_words(int x, int y) {
  const char* north_south = y < 200 / 3 ? "north" : y >= 400 / 3 ? "south" : "";
  const char* west_east = x < 320 / 3 ? "west" : x >= 640 / 3 ? "east" : "";
  if (!*north_south && !*west_east) return "the centre";
  if (!*north_south) return std::string("the ") + west_east;
  if (!*west_east) return std::string("the ") + north_south;
  return std::string("the ") + north_south + "-" + west_east;
}

namespace {

// The map's dot: the pixels of the colour register the guide draws it in,
// but for printed text, which the guide prints in the same colour.
std::optional<std::pair<int, int>> dot_place(const ShownScreen& screen) {
  constexpr std::uint8_t kDot = 255;
  const bool has_text = screen.cells.size() == static_cast<std::size_t>(GraphicsScreen::kTextColumns * GraphicsScreen::kTextRows);
  long long x = 0, y = 0, count = 0;
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    if (screen.pixels[i] != kDot) continue;
    if (has_text) {
      // The 8 x 8 character cell over this pixel: pixel 5130 is x 10, y 16, hence text row 2,
      // column 1, counted from 0. A printed character rules out its whole cell.
      const std::uint8_t printed = screen.cells[(i / 320 / 8) * GraphicsScreen::kTextColumns + (i % 320) / 8].character;
      if (printed != ' ' && printed != 0) continue;
    }
    x += static_cast<long long>(i % 320);
    y += static_cast<long long>(i / 320);
    ++count;
  }
  // Without a matching pixel there is no place to give, and the averages below would divide by
  // zero.
  if (count == 0) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(x / count), static_cast<int>(y / count)};
}

// The fatal report: its line, from the rows above the prompt that ends it.
std::string report_line(const ShownScreen& screen, int prompt_row) {
  // Steps up over the blank rows above the prompt, then to the top of the block found there. With
  // the prompt on row 13, row 12 blank and text on rows 10 and 11, the report is rows 10 to 11.
  int last = prompt_row - 1;
  while (last >= 1 && row_text(screen, last, 1, screen.columns).empty()) --last;
  int first = last;
  while (first > 1 && !row_text(screen, first - 1, 1, screen.columns).empty()) --first;
  return last >= 1 ? rows_as_line(screen, first, last) : std::string();
}

std::string after(const std::string& text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {};
  const std::string rest = text.substr(at + label.size());
  const std::size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

// A park page: its name, class and the services marked Yes.
std::string park_page_words(const ShownScreen& screen, std::string& name) {
  // The name goes out through the reference into the announcer's park_, because the map shown
  // later is announced with it.
  name = rows_as_line(screen, 1, 1);
  std::string services, park_class;
  for (int row = 2; row <= screen.rows; ++row) {
    const std::string text = row_text(screen, row, 1, screen.columns);
    if (text.ends_with(" Yes")) {
      // Cuts " Yes", then the colon and padding: "  Camping: Yes" becomes "Camping".
      std::string label = text.substr(0, text.size() - 4);
      while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.pop_back();
      services += (services.empty() ? "" : ", ") + label.substr(label.find_first_not_of(' '));
    }
    if (text.find("Classification:") != std::string::npos) park_class = after(text, "Classification:");
  }
  std::string words = name + ". " + (park_class.empty() ? "" : park_class + ". ");
  words += services.empty() ? "No services." : "Services: " + services + ".";
  return words + " Press M for a map, or any other key for the list of parks.";
}

}  // namespace

std::string Announcer::at_wait(const ShownScreen& screen) {
  std::string words;
  // Tested before everything else, since the report can come up in the middle of a search, which
  // it ends.
  const int report_row = screen.cells.empty() ? 0 : find_row(screen, "Hit any key to return to system");
  if (report_row > 0) {
    searching_ = false;
    words = report_line(screen, report_row) + ". Press any key.";
  } else if (screen.mode != kTextMode) {
    const auto dot = dot_place(screen);
    if (!dot) return {};
    words = "Map of the province: " + park_ + " marked in " + place_in_words(dot->first, dot->second) + ".";
  } else if (screen.cells.empty()) {
    return {};
  } else if (searching_) {
    // Nothing while the search runs through the parks; once it asks for a
    // key, the parks it kept, one under the other above the prompt.
    const int prompt = find_row(screen, "Press any key.");
    // searching_ stays set, so further waits remain silent until the prompt appears.
    if (prompt == 0) return {};
    searching_ = false;
    std::string names;
    int found = 0;
    for (int row = 1; row < prompt; ++row) {
      const std::string name = rows_as_line(screen, row, row);
      if (name.empty()) continue;
      names += (found++ ? ", " : "") + name;
    }
    words = found == 0 ? "No parks found." : std::to_string(found) + (found == 1 ? " park found: " : " parks found: ") + names + ".";
    words += " Press any key.";
  } else if (screen_asks(screen).number) {
    // The next waits belong to the search, including those while the number is being typed.
    searching_ = true;
    words = rows_as_line(screen, 1, screen.rows);
  } else if (find_row(screen, "Press <M> for a map") > 0) {
    words = park_page_words(screen, park_);
  } else {
    const int column = std::clamp(screen.cursor.column, 1, screen.columns);
    const int row = std::clamp(screen.cursor.row, 1, screen.rows);
    // Character 16 just left of the cursor marks a list; then only the entry pointed at is said,
    // not the whole page again.
    const bool in_list = column > 1 && screen.cell(row, column - 1).character == 16;
    words = in_list ? pointed_text(screen) : rows_as_line(screen, 1, screen.rows);
  }
  // Repeated waits on an unchanged page say nothing. The early returns above leave said_ alone, so
  // a silent wait does not make the old words new.
  if (words == said_) return {};
  said_ = words;
  return words;
}

}  // namespace kpg
