// make_guide_data OUTPUT_FOLDER
//
// Writes the guide's bundled data into OUTPUT_FOLDER: the park list
// KSTVPARK.DAT, the map picture KSTVMAP.PIC and its colours KSTVMAP.DAT.
// Everything is invented here: the map is drawn from seeded value noise,
// the parks are placed on its land and named from a fixed list of made-up
// words. The output is the same bytes on every machine and compiler; the
// committed copies in data/ are checked against a fresh run.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "tools/park_list.h"
#include "tools/province_map.h"
#include "tools/province_terrain.h"

using namespace kpg::guide_data;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_guide_data OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  const Terrain terrain = make_terrain();
  const Picture picture = draw_map(terrain);

  const std::vector<Park> parks = make_parks(picture, terrain);
  if (!check_parks(parks)) return 1;

  std::ofstream list(folder / "KSTVPARK.DAT", std::ios::binary);
  list << park_file(parks);

  std::ofstream pic(folder / "KSTVMAP.PIC", std::ios::binary);
  const std::array<char, 7> header{'\xFD', '\x00', '\xA0', '\x00', '\x00', '\x00', '\xFA'};
  pic.write(header.data(), header.size());
  pic.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));

  std::ofstream dat(folder / "KSTVMAP.DAT", std::ios::binary);
  for (const auto& colour : make_palette()) {
    dat << colour[0] << ',' << colour[1] << ',' << colour[2] << "\r\n";
  }
  list.close();
  pic.close();
  dat.close();
  if (!list || !pic || !dat) {
    std::fprintf(stderr, "make_guide_data: cannot write into %s\n", folder.string().c_str());
    return 1;
  }
  return 0;
}
