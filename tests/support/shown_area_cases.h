// The table of shown areas (tests/pixels/shown_areas.txt), which the pixel
// layer's rule, the window's frame and the page all pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/pixels/screen_image.h"

namespace kpg::testing {

struct ShownAreaCase {
  int image_width, image_height, width, height;
  PixelRect area;
  std::string line;  ///< as written, for the failure's message
};

inline std::vector<ShownAreaCase> shown_area_cases() {
  std::vector<ShownAreaCase> cases;
  std::ifstream file(std::filesystem::path(KPG_SOURCE_DIR) / "tests/pixels/shown_areas.txt");
  EXPECT_TRUE(file) << "no tests/pixels/shown_areas.txt";
  for (std::string line; std::getline(file, line);) {
    const std::string row = line.substr(0, line.find('#'));
    if (row.find_first_not_of(" \t") == std::string::npos) continue;
    std::istringstream in(row);
    ShownAreaCase c{};
    char colon = 0;
    in >> c.image_width >> c.image_height >> c.width >> c.height >> colon >> c.area.x >> c.area.y >> c.area.width >>
        c.area.height;
    EXPECT_TRUE(in && colon == ':') << "unreadable row: " << line;
    c.line = line;
    cases.push_back(c);
  }
  return cases;
}

}  // namespace kpg::testing
