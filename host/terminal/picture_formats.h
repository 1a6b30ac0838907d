// An indexed picture as the bytes of one terminal image protocol. Each
// function returns the whole control sequence, to be written with the
// cursor at the image's top-left cell. The sixel image and the PNG file
// need libraries of their own and are built into modules of their own
// (picture_modules.h); the rest needs only zlib.
#pragma once

#include <string>
#include <string_view>

#include "host/terminal/indexed_image.h"

namespace kpg {

/// A sixel image at its own size, through libsixel. Only the indexes the
/// picture uses get a colour register, each defined from its RGB (in the
/// format's percent), so no colour is replaced by a stock one.
std::string sixel_image(const IndexedImage& image);

/// The picture for a terminal that speaks kitty's graphics protocol: sent
/// once as RGB, zlib-compressed and base64-coded in chunks, to be scaled by
/// the terminal to `columns` x `rows` cells. The terminal is asked not to
/// answer and not to move the cursor.
std::string kitty_image(const IndexedImage& image, int columns, int rows);

/// The picture as a PNG file with an 8-bit palette, through libpng.
std::string png_file(const IndexedImage& image);

/// `png`, a PNG file, inline (the iTerm2 protocol), to be scaled by the
/// terminal to `columns` x `rows` cells.
std::string iterm_image(std::string_view png, int columns, int rows);

/// `bytes` in base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

/// What removes every image kitty keeps above the text.
inline constexpr std::string_view kKittyDeleteImages = "\x1b_Ga=d,q=2\x1b\\";

}  // namespace kpg
