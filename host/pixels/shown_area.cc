#include "host/pixels/shown_area.h"

#include <algorithm>

namespace kpg {

PixelRect shown_area(int image_width, int image_height, int width, int height) {
  if (image_width <= 0 || image_height <= 0 || width <= 0 || height <= 0) return {};
  const long long dots = image_width, lines = image_height;
  long long shown_width = 0, shown_height = 0;
  for (long long multiple = width / dots; multiple >= 1; --multiple) {
    // The whole number of units a line nearest 3/4 of the width over the
    // lines (halves up), and that shape rounded down.
    const long long nearest = (6 * dots * multiple + 4 * lines) / (8 * lines);
    const long long fewest = std::max(1LL, 3 * dots * multiple / (4 * lines));
    const long long rows = std::min(nearest, height / lines);
    if (rows >= fewest) {
      shown_width = multiple * dots;
      shown_height = rows * lines;
      break;
    }
  }
  if (shown_width == 0) {
    shown_width = std::min<long long>(width, height * 4LL / 3);
    shown_height = shown_width * 3 / 4;
  }
  return {static_cast<int>((width - shown_width) / 2), static_cast<int>((height - shown_height) / 2),
          static_cast<int>(shown_width), static_cast<int>(shown_height)};
}

}  // namespace kpg
