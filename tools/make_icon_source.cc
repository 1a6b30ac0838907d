// make_icon_source SIZE OUTPUT.cc
//
// Writes a C++ source holding the guide's icon at SIZE pixels square
// (kpg::guide_icon::draw), for the window to give the desktop: drawn at
// build time, like the installed PNGs, so that no run spends the tens of
// milliseconds and the megabytes of drawing it.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/guide_icon.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon_source SIZE OUTPUT.cc (SIZE 1 .. 1024)\n");
    return 2;
  }
  const kpg::guide_icon::Image icon = kpg::guide_icon::draw(size);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// Made by make_icon_source from the guide's icon drawing; not a source to edit.\n"
         "#include \"host/window/window_icon.h\"\n\n"
         "namespace kpg::window_icon {\n"
         "extern const int kSize = "
      << size << ";\nextern const unsigned char kRgba[" << icon.rgba.size() << "] = {";
  for (std::size_t i = 0; i < icon.rgba.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << ' ' << static_cast<int>(icon.rgba[i]) << ',';
  }
  out << "\n};\n}  // namespace kpg::window_icon\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_icon_source: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
