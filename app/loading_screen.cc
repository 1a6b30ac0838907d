// Loading the park file into the table, with the count climbing on row 11,
// and then every name shown once under "Analyzing".
#include "app/guide.h"

namespace kpg {

void busy_pause(Console& console) { console.pause(Micros(20'000)); }

void load_parks(Guide& guide) {
  Console& console = guide.console;
  ParkTable& parks = guide.parks;
  console.set_text_size(80, 43);
  console.set_pages(0, 0);
  console.clear_screen();
  console.set_color(7, 0);
  console.hide_cursor();
  print_centered(console, 10, "Loading List of Parks");
  console.set_screen_role(ScreenRole::of(ScreenRole::kLoading));

  FieldReader& file = console.files();
  file.open_input(kParkFile);
  for (;;) {
    print_centered(console, 11, number_to_text(parks.park_count));
    console.present();  // the count climbs while the file is read
    // The marker needs a slot too; a longer file stops here before anything
    // is written past the table.
    if (parks.park_count + 1 >= ParkTable::kSlots) raise_error(kSubscriptOutOfRange);
    ++parks.park_count;
    ParkRecord& park = parks[parks.park_count];
    park.name = file.read_text_field();
    if (park.name == kEndMarker) {
      --parks.park_count;
      break;
    }
    park.park_class = file.read_int_field();
    park.services = file.read_int_field();
    park.map_x = file.read_int_field();
    park.map_y = file.read_int_field();
  }
  file.close_all_files();

  console.clear_screen();
  print_centered(console, 10, "Analyzing");
  console.set_screen_role(ScreenRole::of(ScreenRole::kLoading));
  const std::string blanks(10, ' ');
  for (int slot = 1; slot <= parks.park_count; ++slot) {
    print_centered(console, 11, blanks + parks[slot].name + blanks);
    busy_pause(console);
  }
}

}  // namespace kpg
