// Start-up: the display check under the program's only error trap, the
// title and help screens, and the way out.
#include <array>
#include <memory>
#include <new>

#include "app/guide.h"

namespace kpg {
namespace {

struct TitleLine {
  int row;
  std::string_view text;
};

constexpr std::array<TitleLine, 5> kTitle{{
    {2, "Kestovarrien Provincial Parks Guide"},
    {3, "Version 2"},
    {5, "By: The Parks Guide Team"},
    {10, "Press H for help or any other key to start."},
    {22, "Kestovarrien Parks Board"},
}};

constexpr std::array<std::string_view, 23> kHelp{
    "This program will tell you what services are available in each of",
    "Kestovarrien's 84 provincial parks.  The services covered are: campsites,",
    "picnic sites, swimming, hiking trails, viewing point, playground, sewage",
    "dumping, boat launch, interpretation program, comfort station (modern",
    "washrooms), cross country skiing and electrical hookups.  The parks fall under",
    "one of four classifications: Natural Environment Parks, Outdoor Recreation",
    "Parks, Natural and Scenic Attraction Parks, and Wilderness and Ecological",
    "Reserves.",
    "When you start the program, the title screen is displayed.  Press H to view this",
    "help screen, or any other key to move on to the list of parks.  The list of",
    "parks lists all of the parks in alphabetical order.  Use the arrow keys to",
    "select the park you wish, then press ENTER.  To end the program, press ESC at",
    "the list.",
    "After selecting a park, you may press <M> for a map of Kestovarrien, and a red",
    "dot will indicate where the park is located.  If the park is one of the 3 in ",
    "Caldoren, the program will say 'The park is located in Caldoren' and return to",
    "the list.",
    "The park information comes from the Kestovarrien Parks Board.  If you need to",
    "know more about a park, ask its staff there or write to the Park Office",
    "at Orvane Landing.",
    "",
    "ENJOY!",
    "Press any key.",
};

}  // namespace

void print_centered(Console& console, int row, std::string_view text) {
  double column = round_half_even(40.0 - static_cast<double>(text.size()) / 2.0);
  console.move_cursor(row, static_cast<int>(column));
  console.print_line(text);
}

void show_help(Console& console) {
  console.clear_screen();
  for (std::string_view line : kHelp) console.print_line(line);
  console.set_screen_role(ScreenRole::of(ScreenRole::kHelp));
  console.wait_key();
}

void exit_guide(Guide& guide) {
  guide.console.files().close_all_files();
  guide.console.set_text_size(80, 25);
  guide.console.end_program();
}

void main_sequence(Guide& guide) {
  Console& console = guide.console;
  // The one error trap covers this call and nothing else.
  bool can_show_43_rows = true;
  try {
    console.set_text_size(80, 43);
  } catch (const ProgramError&) {
    can_show_43_rows = false;
  }
  if (!can_show_43_rows) {
    console.ring_bell();
    console.print_line("This program requires EGA or better.");
    console.end_program();
  }
  console.set_screen_mode(kTextMode);
  console.set_text_size(80, 25);
  console.clear_screen();
  for (const TitleLine& line : kTitle) print_centered(console, line.row, line.text);
  console.set_screen_role(ScreenRole::of(ScreenRole::kTitle));
  console.set_line_label(kTitleLabel);
  const std::string key = console.wait_key();
  if (key == "H" || key == "h") show_help(console);
  load_parks(guide);
  browse_parks(guide);
}

ProgramEnd run_program(Console& console) {
  // The guide's state lives as long as the run; it is large enough (101
  // park slots) to keep off the stack of a test thread.
  auto guide = std::make_unique<Guide>(console);
  console.set_module_name(kModuleName);
  console.set_line_label(kTitleLabel);  // every failure comes after the first label
  try {
    try {
      main_sequence(*guide);
    } catch (const ProgramError& error) {
      console.fatal_error_report(error);
    } catch (const std::bad_alloc&) {
      // Out of memory outside the operations that name their call (in a
      // host's drawing, say): the report names this place.
      console.fatal_error_report(ProgramError(kOutOfMemory, SourcePlace::here()));
    }
  } catch (ProgramEnd& end) {
    return std::move(end);
  }
}

}  // namespace kpg
