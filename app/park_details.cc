// The detail page of the selected park on page 1: its services as Yes or
// No and its classification.
#include "app/guide.h"

namespace kpg {
namespace {

std::string to_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// What the page shows, with the services offered by their labels' names.
ScreenRole park_page_role(const ParkRecord& park) {
  std::vector<std::string> offered;
  for (const ServiceFlag& flag : kServiceFlags) {
    if ((park.services & flag.value) != flag.value) continue;
    std::string_view name = flag.detail_label;
    offered.emplace_back(name.substr(0, name.find(':')));
  }
  return ScreenRole::park_page(park.name, std::string(park_class_text(park.park_class).value_or("")), std::move(offered));
}

}  // namespace

bool show_park_details(Guide& guide) {
  Console& console = guide.console;
  const ParkRecord& park = guide.parks[guide.selected_park];
  console.set_pages(1, 1);
  console.clear_screen();
  console.set_color(4, 7);
  print_centered(console, 1, park.name);
  console.set_color(7, 0);
  for (const ServiceFlag& flag : kServiceFlags) {
    console.move_cursor(flag.detail_row);
    console.print_line(flag.detail_label);
  }
  console.move_cursor(35);
  console.print_line("Classification: ");
  // Tested one by one, from the last code to the first.
  for (std::int16_t code = 4; code >= 1; --code) {
    if (park.park_class == code) {
      console.move_cursor(35, 17);
      console.print_line(*park_class_text(code));
    }
  }
  for (const ServiceFlag& flag : kServiceFlags) {
    console.move_cursor(flag.detail_row, 25);
    console.print_line((park.services & flag.value) == flag.value ? "Yes" : "No");
  }
  console.move_cursor(42);
  console.set_color(31);
  console.print_text("Press <M> for a map, or any other key for list of parks.");
  console.set_screen_role(park_page_role(park));
  console.flush_keyboard();
  if (to_upper(console.wait_key()) == "M") {
    show_map(guide);
    return true;
  }
  console.set_pages(0, 0);
  return false;
}

}  // namespace kpg
