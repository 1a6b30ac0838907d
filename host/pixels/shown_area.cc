#include "host/pixels/shown_area.h"

#include <algorithm>
#include <optional>

namespace kpg {
namespace {

struct Fit {
  long long multiple, rows;  // units a dot across, a line down
};

// The largest multiple up to `most` for which the lines fit at the whole
// number of units nearest 3/4 of the width over the lines (halves up), or
// at least at that shape rounded down.
std::optional<Fit> whole_fit(long long dots, long long lines, long long width, long long height, long long most) {
  for (long long multiple = std::min(most, width / dots); multiple >= 1; --multiple) {
    const long long nearest = (6 * dots * multiple + 4 * lines) / (8 * lines);
    const long long fewest = std::max(1LL, 3 * dots * multiple / (4 * lines));
    const long long rows = std::min(nearest, height / lines);
    if (rows >= fewest) return Fit{multiple, rows};
  }
  return std::nullopt;
}

}  // namespace

PixelRect shown_area(int image_width, int image_height, int width, int height) {
  if (image_width <= 0 || image_height <= 0 || width <= 0 || height <= 0) return {};
  const long long dots = image_width, lines = image_height;
  long long shown_width = 0, shown_height = 0;
  if (const std::optional<Fit> fit = whole_fit(dots, lines, width, height, width)) {
    shown_width = fit->multiple * dots;
    shown_height = fit->rows * lines;
  } else if (const std::optional<Fit> eighths = whole_fit(dots, lines, 8LL * width, 8LL * height, 7)) {
    // The same rule counted in eighths of a unit: every 8 dots across take
    // the same units, so each 8-dot cell loses the same columns of its glyph.
    shown_width = eighths->multiple * dots / 8;
    shown_height = eighths->rows * lines / 8;
  } else {
    shown_width = std::min<long long>(width, height * 4LL / 3);
    shown_height = shown_width * 3 / 4;
  }
  return {static_cast<int>((width - shown_width) / 2), static_cast<int>((height - shown_height) / 2),
          static_cast<int>(shown_width), static_cast<int>(shown_height)};
}

}  // namespace kpg
