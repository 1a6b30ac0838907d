// The guide's own state and its screens.
//
// One Guide per run: the park table, loaded once and only read afterwards,
// the list's selection, and the console everything is shown on. What only
// one screen uses is that screen's own.
// Each screen is one source file in app/; they call the console and never
// a host.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace kpg {

/// One park as the park file gives it.
struct ParkRecord {
  std::string name;
  std::int16_t park_class = 0;  ///< a ParkClass code, 1..4 in valid data
  std::int16_t services = 0;    ///< sum of ServiceFlag values
  std::int16_t map_x = 0;       ///< pixel position of the dot's 5 x 5 box on the map;
  std::int16_t map_y = 0;       ///< (0, 0): the park lies in Caldoren, off the map
};

/// The park store: slots 0..100, parks in 1..park_count in file order; the
/// slot after the last park keeps the end marker. Slot 0 is never used.
struct ParkTable {
  static constexpr int kSlots = 101;
  std::array<ParkRecord, kSlots> slots{};
  std::int16_t park_count = 0;

  const ParkRecord& operator[](int slot) const { return slots[static_cast<std::size_t>(slot)]; }
  ParkRecord& operator[](int slot) { return slots[static_cast<std::size_t>(slot)]; }
};

/// The twelve services with their texts on the search and detail screens.
struct ServiceFlag {
  std::int16_t value;
  std::string_view search_line;
  std::string_view detail_label;  ///< 24 characters, padded with blanks
  int detail_row;
};
extern const std::array<ServiceFlag, 12> kServiceFlags;

/// The detail screen's text of a ParkClass code; none for other values.
std::optional<std::string_view> park_class_text(std::int16_t code);

inline constexpr std::string_view kEndMarker = "{{END}}";
inline constexpr std::string_view kParkFile = "KSTVPARK.DAT";
inline constexpr std::string_view kPaletteFile = "KSTVMAP.DAT";
inline constexpr std::string_view kPictureFile = "KSTVMAP.PIC";

/// Line labels the fatal report names: the title's key wait, and the
/// list's key loop (everything run from it).
inline constexpr int kTitleLabel = 56;
inline constexpr int kKeyLoopLabel = 1;
/// The program's module name in the fatal report.
inline constexpr std::string_view kModuleName = "KSTVPK20";

struct Guide {
  explicit Guide(Console& c) : console(c) {}

  Console& console;
  ParkTable parks;
  /// The place under the list pointer, 1..84, also the slot the detail
  /// screen and the map show.
  std::int16_t selected_park = 1;
};

// Title screen (title_screen.cc).
/// Runs the whole program on `console` and returns how it ended.
ProgramEnd run_program(Console& console);
/// The main sequence: display check, title, help, loading, list. Does not return.
[[noreturn]] void main_sequence(Guide& guide);
/// Prints `text` with a line end from column 40 - length / 2, rounded half to even.
void print_centered(Console& console, int row, std::string_view text);
void show_help(Console& console);
/// Esc in the list: close files, back to 80 x 25, end.
[[noreturn]] void exit_guide(Guide& guide);

// Loading screen (loading_screen.cc).
void load_parks(Guide& guide);
/// The short pause that lets each name be seen.
void busy_pause(Console& console);

// Park list (park_list.cc).
[[noreturn]] void browse_parks(Guide& guide);

// Service search (search_screen.cc).
void run_search(Guide& guide);
/// Whether a park with `services` is listed for `criteria`.
bool service_search_matches(std::int16_t services, std::int16_t criteria);

// Park detail screen (park_details.cc); true when the map view ran.
bool show_park_details(Guide& guide);

// Map view (map_view.cc).
void show_map(Guide& guide);

}  // namespace kpg
