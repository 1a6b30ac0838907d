/*
 * Turns a copied screen into one line of words. screen_words goes by the role's kind: some kinds
 * get a sentence built from the role's own fields, the others have their cells read by
 * rows_as_line. Role texts and cells alike hold code page 437 and pass through cp437_to_unicode,
 * so the line is UTF-8 throughout. No state is kept between calls.
 */
#include "console/screen_words.h"

#include "base/utf8.h"
#include "graphics/cp437.h"

namespace kpg {
namespace {

// Columns 1..columns of `row` in UTF-8, trailing blanks dropped.
std::string row_text(const ShownScreen& screen, int row) {
  // On a blank row `last` runs down to 0 and the text stays empty. Leading blanks are kept, for
  // rows_as_line to trim or not.
  int last = screen.columns;
  while (last >= 1 && cp437_to_unicode(screen.cell(row, last).character) == U' ') --last;
  std::string text;
  for (int column = 1; column <= last; ++column) append_utf8(text, cp437_to_unicode(screen.cell(row, column).character));
  return text;
}

// A role's text, in the code page the screens print in, as UTF-8.
std::string utf8(std::string_view text) {
  std::string out;
  // The cast keeps codes from 80h up positive where plain char is signed.
  for (char c : text) append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + utf8(name);
  return text;
}

std::string park_page_words(const ScreenRole& role) {
  // A park without a class loses the full stop as well, so the services follow the name directly.
  std::string words = utf8(role.park) + ". " + (role.park_class.empty() ? "" : utf8(role.park_class) + ". ");
  words += role.services.empty() ? "No services." : "Services: " + joined(role.services) + ".";
  return words + " Press M for a map, or any other key for the list of parks.";
}

std::string results_words(const ScreenRole& role) {
  const std::size_t found = role.parks.size();
  std::string words = found == 0 ? "No parks found."
                                 : std::to_string(found) + (found == 1 ? " park found: " : " parks found: ") +
                                       joined(role.parks) + ".";
  return words + " Press any key.";
}

}  // namespace

std::string rows_as_line(const ShownScreen& screen, int first, int last) {
  std::string line;
  // cell() does not check its index, so a default screen, 80 x 25 but with no cells, has to stop
  // here.
  if (screen.cells.size() < static_cast<std::size_t>(screen.rows * screen.columns)) return line;
  bool ran_on = false;
  for (int row = first; row <= last; ++row) {
    const std::string text = row_text(screen, row);
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
      // A blank row ends a run: the next row with text is trimmed and set off by one blank.
      ran_on = false;
      continue;
    }
    if (!line.empty() && !ran_on) line += ' ';
    // After a row that ran on, leading blanks stay, since they are the gap between two words
    // parted by the wrap.
    line += ran_on ? text : text.substr(start);
    ran_on = screen.mode != kTextMode && static_cast<int>(text.size()) >= screen.columns;
  }
  return line;
}

std::string place_in_words(int x, int y) {
  // Integer division sets the bands: y below 66 is north and from 133 south, x below 106 is west
  // and from 213 east. A middle band adds no word, so (50, 30) is "the north-west" and (250, 100)
  // "the east".
  const char* north_south = y < 200 / 3 ? "north" : y >= 400 / 3 ? "south" : "";
  const char* west_east = x < 320 / 3 ? "west" : x >= 640 / 3 ? "east" : "";
  if (!*north_south && !*west_east) return "the centre";
  if (!*north_south) return std::string("the ") + west_east;
  if (!*west_east) return std::string("the ") + north_south;
  return std::string("the ") + north_south + "-" + west_east;
}

std::string screen_words(const ShownScreen& screen) {
  const ScreenRole& role = screen.role;
  switch (role.kind) {
    case ScreenRole::kList: return utf8(role.park);
    case ScreenRole::kParkPage: return park_page_words(role);
    case ScreenRole::kMap:
      if (role.dot) return "Map of the province: " + utf8(role.park) + " marked in " + place_in_words(role.dot->x, role.dot->y) + ".";
      // Off the map, the screen says where the park is instead.
      return utf8(role.park) + ": " + rows_as_line(screen, 1, screen.rows);
    case ScreenRole::kSearching: return "Searching the parks.";
    case ScreenRole::kSearchResults: return results_words(role);
    case ScreenRole::kReport: return utf8(role.report) + ". Press any key.";
    case ScreenRole::kNone:
    case ScreenRole::kTitle:
    case ScreenRole::kHelp:
    case ScreenRole::kLoading:
    case ScreenRole::kSearchPrompt: break;
  }
  return rows_as_line(screen, 1, screen.rows);
}

}  // namespace kpg
