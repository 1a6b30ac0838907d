// The guide's window icon as the Linux window has it, drawn when the guide
// is built (make_icon_source) and compiled in: `kSize` square, row after
// row from the top, red, green, blue and alpha bytes (not premultiplied).
#pragma once

namespace kpg::window_icon {
extern const int kSize;
extern const unsigned char kRgba[];
}  // namespace kpg::window_icon
