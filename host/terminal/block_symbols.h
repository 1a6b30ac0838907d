// The picture as symbols without libchafa, for a machine that lacks it:
// each cell two half-cell pixels, the upper half block in the colour of
// the cell's top half over the background of its bottom half (a space in
// the one colour where both halves are alike). Each half takes the colour
// most of its pixels have, so the picture's flat colours stay flat and no
// colour appears that it does not have. Without colours the halves are on
// or off as they are lighter or darker than the picture on average, drawn
// with the half and full blocks; in ASCII, where no half blocks exist, a
// cell is a space in its colour, or without colours a character of a
// ramp from light to dark (" .:-=+*#%@"). A cell that holds a pixel of a
// small feature is solid in its colour, as libchafa's drawing has it.
#pragma once

#include <string>
#include <vector>

#include "host/terminal/indexed_image.h"
#include "host/terminal/terminal_picture.h"

namespace kpg {

/// Appends the picture as symbols in `box`, each row placed by itself with
/// CSI row;column H and ending in the default colours.
void draw_block_symbols(const IndexedImage& image, const std::vector<SmallFeature>& features, const CellBox& box,
                        const PictureSettings& settings, std::string& out);

}  // namespace kpg
