// Where the adapter's picture appears in the area a host gives it (a
// window's pixels, the page's device or CSS pixels), as a monitor shows it:
// as near its 4:3 shape as whole units allow, centred.
//
// Every dot of the picture takes the same whole number of units across and
// every line the same whole number down, so a glyph's rows are all equally
// tall and the 350-, 400- and 200-line pictures come out only about 4:3 (a
// monitor stretched each over the same tube). The multiple across is the
// largest for which the lines fit at the rows nearest 4:3, or at least at
// that shape rounded down: a 640 x 350 screen in 1280 x 800 is 1280 x 700,
// twice as large as a strict 4:3 would leave it. An area too small for one
// unit a dot takes the same rule in eighths of a unit (7/8 of a unit a dot
// across, say, and 9/8 a line down), so that every 8 dots across are shown
// alike and the 8-dot cells' glyphs all lose the same columns rather than
// each its own; an area too small even for an eighth gets the largest 4:3
// that fits. Everything is shown, rather than a picture cut at the edges.
//
// The 25-row text in an area narrower than 720 units is drawn in the
// adapter's 8-dot cells (640 dots), so that it fits whole at one unit a dot.
#pragma once

#include "host/pixels/screen_image.h"

namespace kpg {

/// The area, in the host's units, that a picture of `image_width` x
/// `image_height` dots takes in an area of `width` x `height` units; its
/// position centred (halves down). Empty for an empty picture or area.
PixelRect shown_area(int image_width, int image_height, int width, int height);

/// Whether the 25-row text is drawn in 8-dot cells in an area `width` units
/// wide (see ScreenRenderer::set_narrow_cells).
constexpr bool narrow_cells_for(int width) { return width < 720; }

}  // namespace kpg
