// The service search on page 3: the service values, a criteria number,
// then every park flashed on the working row, the matching ones kept.
#include "app/guide.h"
#include "console/number_entry.h"

namespace kpg {

bool service_search_matches(std::int16_t services, std::int16_t criteria) {
  // A park is listed when it offers every service the criteria names; a
  // criteria naming no service, or a bit no service has, lists none.
  constexpr std::int16_t kAllServices = 4095;
  return criteria != 0 && (criteria & ~kAllServices) == 0 && (services & criteria) == criteria;
}

void run_search(Guide& guide) {
  Console& console = guide.console;
  console.set_pages(3, 3);
  for (const ServiceFlag& flag : kServiceFlags) console.print_line(flag.search_line);
  console.print_line("");
  console.print_line("");
  console.set_screen_role(ScreenRole::of(ScreenRole::kSearchPrompt));
  const std::int16_t criteria = input_number(console, "Enter search criteria: ");
  console.clear_screen();
  console.set_screen_role(ScreenRole::of(ScreenRole::kSearching));
  std::vector<std::string> found;
  const std::string blanks(27, ' ');
  for (int slot = 1; slot <= guide.parks.park_count; ++slot) {
    const ParkRecord& park = guide.parks[slot];
    console.print_text(park.name);
    console.print_text(blanks);
    busy_pause(console);
    if (service_search_matches(park.services, criteria)) {
      console.print_line("");
      found.push_back(park.name);
    }
    console.move_cursor(console.cursor_row(), 1);
  }
  console.set_color(31, 4);
  console.print_line("Press any key.");
  console.set_screen_role(ScreenRole::results(std::move(found)));
  console.set_color(7, 0);
  console.flush_keyboard();
  console.wait_key();
  console.clear_screen();
  console.set_pages(0, 0);
}

}  // namespace kpg
