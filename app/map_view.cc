// The map view: the province in 320 x 200 with a bright red dot where the
// selected park lies, or a short message for a park off the map.
#include "app/guide.h"

namespace kpg {
namespace {

constexpr int kDotAttribute = 255;
constexpr std::int32_t kBrightRed = 63;
constexpr int kPaletteValues = 768;

void back_to_text(Console& console) {
  console.set_text_size(80, 43);
}

}  // namespace

void show_map(Guide& guide) {
  Console& console = guide.console;
  const ParkRecord& park = guide.parks[guide.selected_park];
  if (park.map_x == 0 && park.map_y == 0) {
    console.clear_screen();
    console.print_line("Park is located in Caldoren.");
    console.set_screen_role(ScreenRole::map(park.name, std::nullopt));
    console.sleep_seconds(3);
    console.set_screen_mode(kGraphicsMode);
    console.set_screen_mode(kTextMode);
    back_to_text(console);
    return;
  }

  console.set_screen_mode(kGraphicsMode);
  GraphicsScreen& screen = console.graphics();
  screen.set_palette(kDotAttribute, kBrightRed);
  console.set_color(kDotAttribute);
  console.print_line("Updating DAC registers...");
  console.present();  // seen while the palette is read
  FieldReader& file = console.files();
  file.open_input(kPaletteFile);
  screen.dac_write_index(0);
  for (int count = 1; count <= kPaletteValues; ++count) {
    std::int16_t value = file.read_int_field();
    screen.dac_write_data(static_cast<std::uint8_t>(value & 0xFF));
  }
  file.close_all_files();
  screen.set_palette(kDotAttribute, kBrightRed);
  screen.load_picture(console.data_folder(), kPictureFile);
  const auto x = static_cast<std::int16_t>(park.map_x + 2);
  const auto y = static_cast<std::int16_t>(park.map_y + 2);
  screen.draw_circle(x, y, 2, kDotAttribute);
  screen.flood_fill(x, y, kDotAttribute, kDotAttribute);
  console.set_screen_role(ScreenRole::map(park.name, ScreenRole::Point{x, y}));
  console.flush_keyboard();
  console.wait_key();
  console.set_screen_mode(kTextMode, 0, 0);
  back_to_text(console);
}

}  // namespace kpg
