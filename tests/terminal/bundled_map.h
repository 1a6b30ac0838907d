// The bundled map and the parks' dot positions, read as the guide reads
// them, for tests that compare what a terminal shows with the picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "datafile/field_reader.h"
#include "graphics/graphics_screen.h"

namespace kpg::testing {

inline std::filesystem::path bundled_data() { return std::filesystem::path(KPG_SOURCE_DIR) / "data"; }

inline bool have_bundled_map() {
  for (const char* name : {"KSTVPARK.DAT", "KSTVMAP.DAT", "KSTVMAP.PIC"})
    if (!std::filesystem::exists(bundled_data() / name)) return false;
  return true;
}

/// The map picture with its colour registers, as the map view loads it.
inline void load_bundled_map(GraphicsScreen& screen) {
  FieldReader palette(bundled_data());
  palette.open_input("KSTVMAP.DAT");
  screen.dac_write_index(0);
  for (int count = 0; count < 768; ++count)
    screen.dac_write_data(static_cast<std::uint8_t>(palette.read_int_field() & 0xFF));
  palette.close_all_files();
  screen.load_picture(bundled_data(), "KSTVMAP.PIC");
}

/// The top-left corners of the parks' 5 x 5 dots, in the park file's
/// order; a park in Caldoren (0, 0) has none and is left out.
inline std::vector<std::pair<int, int>> bundled_dots() {
  FieldReader reader(bundled_data());
  reader.open_input("KSTVPARK.DAT");
  std::vector<std::pair<int, int>> dots;
  while (reader.read_text_field() != "{{END}}" && dots.size() < 100) {
    reader.read_int_field(), reader.read_int_field();
    const int x = reader.read_int_field(), y = reader.read_int_field();
    if (x != 0 || y != 0) dots.emplace_back(x, y);
  }
  reader.close_all_files();
  return dots;
}

/// The map view's dot: a circle of radius 2 filled in register 255, bright red.
inline void draw_dot(GraphicsScreen& screen, int x, int y) {
  screen.set_palette(255, 63);
  screen.draw_circle(static_cast<std::int16_t>(x + 2), static_cast<std::int16_t>(y + 2), 2, 255);
  screen.flood_fill(static_cast<std::int16_t>(x + 2), static_cast<std::int16_t>(y + 2), 255, 255);
}

}  // namespace kpg::testing
