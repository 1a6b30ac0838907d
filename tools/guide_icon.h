// The guide's icon: a tile of the province map with a park's red dot, drawn
// from the same ground as the bundled map picture.
#pragma once

#include <cstdint>
#include <vector>

namespace kpg::guide_icon {

/// A square picture: `size` x `size` pixels, row after row from the top,
/// four bytes a pixel (red, green, blue, alpha; alpha not premultiplied).
struct Image {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

/// Draws the icon `size` pixels square (1 .. 1024); throws
/// std::invalid_argument for other sizes. Each call draws the province's
/// ground anew (tens of milliseconds), so keep the result. Link kpg_icon.
Image draw(int size);

}  // namespace kpg::guide_icon
