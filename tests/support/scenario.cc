/*
 * Makes park data and runs the guide on it. park_file turns records into the text of a park file,
 * and numbered_parks makes predictable records. A Scenario pairs a folder with a host: files are
 * written first, then run opens a console on both and returns how the program ended.
 */
#include "tests/support/scenario.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kpg::testing {

std::string park_file(const std::vector<ParkRecord>& parks) {
  std::string text;
  for (const ParkRecord& park : parks) {
    text += park.name + "\r\n" + std::to_string(park.park_class) + "," + std::to_string(park.services) + "\r\n" +
            std::to_string(park.map_x) + "," + std::to_string(park.map_y) + "\r\n";
  }
  // The end marker is written even when there are no parks.
  return text + "{{END}}\r\n";
}

std::vector<ParkRecord> numbered_parks(int count, std::int16_t services) {
  std::vector<ParkRecord> parks;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Park %02d", i);
    // For i = 5 this gives Park 05, class 1 + 5 % 4 = 2 and map position 15,15.
    parks.push_back({name, static_cast<std::int16_t>(1 + i % 4), services, static_cast<std::int16_t>(10 + i),
                     static_cast<std::int16_t>(10 + i)});
  }
  return parks;
}

Scenario::Scenario(bool can_show_43_rows) : host(can_show_43_rows) {}

Scenario::~Scenario() = default;

void Scenario::write(std::string_view name, std::string_view bytes) const { folder_.write(name, bytes); }

void Scenario::copy_bundled_map() const {
  const std::filesystem::path data = std::filesystem::path(KPG_SOURCE_DIR) / "data";
  for (std::string_view name : {kPaletteFile, kPictureFile})
    std::filesystem::copy_file(data / name, folder() / name, std::filesystem::copy_options::overwrite_existing);
}

ProgramEnd Scenario::run() {
  console_ = std::make_unique<Console>(host, folder());
  return run_program(*console_);
}

}  // namespace kpg::testing
