// The picture as symbols drawn by libchafa: the best match among the block
// elements (or ASCII) for every cell, in the colours the terminal has.
// Built into the symbols module (symbols.so) with its entry.
#include <chafa.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/terminal/picture_cells.h"
#include "host/modules/module_export.h"
#include "host/terminal/picture_modules.h"

namespace kpg {
namespace {

constexpr char32_t kFullBlock = 0x2588;

struct ChafaDeleter {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
  void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
  void operator()(GString* text) const { g_string_free(text, TRUE); }
};
template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaDeleter>;

/// The picture as RGBA for libchafa, 4 bytes a pixel, row by row.
std::vector<std::uint8_t> to_rgba(const IndexedImage& image) {
  std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
  auto out = rgba.begin();
  for (std::uint8_t index : image.pixels) {
    const Rgb8 colour = image.palette[index];
    *out++ = colour.red, *out++ = colour.green, *out++ = colour.blue, *out++ = 255;
  }
  return rgba;
}

/// A small feature is a fraction of a symbol cell (which covers about 4 x 7
/// pixels at 80 columns), and one split over two or four cells melts into
/// the colours around it, or the symbol match gives it away. So every cell
/// holding a pixel of one becomes a solid cell of its colour: the feature
/// shows as one to four cells, never as nothing, in every colour depth
/// (without colours, as a block of the terminal's foreground).
void stamp_features(const IndexedImage& image, const std::vector<SmallFeature>& features, ChafaCanvas* canvas,
                    const CellBox& box, const PictureSettings& settings) {
  std::vector<bool> stamped(static_cast<std::size_t>(box.columns * box.rows), false);
  for (const SmallFeature& feature : features) {
    const int pen = picture_pen(image.palette[feature.index], settings.colours);
    for (int y = feature.top; y <= feature.bottom; ++y) {
      for (int x = feature.left; x <= feature.right; ++x) {
        if (image.at(x, y) != feature.index) continue;
        const int column = x * box.columns / image.width;
        const int row = y * box.rows / image.height;
        auto cell = static_cast<std::size_t>(row * box.columns + column);
        if (stamped[cell]) continue;
        stamped[cell] = true;
        if (settings.colours == PictureColours::kNone) {
          chafa_canvas_set_char_at(canvas, column, row, settings.utf8 ? kFullBlock : U'#');
        } else {
          chafa_canvas_set_char_at(canvas, column, row, U' ');
          chafa_canvas_set_raw_colors_at(canvas, column, row, pen, pen);
        }
      }
    }
  }
}

ChafaCanvasMode canvas_mode(PictureColours colours) {
  switch (colours) {
    case PictureColours::kTrueColour: return CHAFA_CANVAS_MODE_TRUECOLOR;
    // 240: the sixteen lowest indexes follow the user's colour theme.
    case PictureColours::k256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case PictureColours::k16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case PictureColours::k8: return CHAFA_CANVAS_MODE_INDEXED_8;
    case PictureColours::kNone: return CHAFA_CANVAS_MODE_FGBG;
  }
  return CHAFA_CANVAS_MODE_INDEXED_240;
}

/// The symbol canvas's colours, colour space and dithering for `colours`.
void set_colours(ChafaCanvasConfig* config, PictureColours colours) {
  chafa_canvas_config_set_canvas_mode(config, canvas_mode(colours));
  // Choosing from the 240 colours by plain RGB distance turns the map's
  // deep sea teal and its forests grey; the perceptual space keeps them.
  // With 16 or 8 it does worse: hills and shores go red beside the dot.
  const bool perceptual = colours == PictureColours::k256;
  // With 16 colours or fewer an ordered pattern keeps land, water and
  // forest apart; with more, the map's flat colours stay flat. Both give
  // the same bytes for the same input, which diffusion across chafa's
  // threads need not.
  const bool ordered_dither =
      colours == PictureColours::k16 || colours == PictureColours::k8 || colours == PictureColours::kNone;
  chafa_canvas_config_set_color_space(config, perceptual ? CHAFA_COLOR_SPACE_DIN99D : CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_dither_mode(config, ordered_dither ? CHAFA_DITHER_MODE_ORDERED : CHAFA_DITHER_MODE_NONE);
}

/// The picture as symbols in `box`, each row placed by itself, so that
/// nothing outside the box is touched and nothing scrolls.
void draw_symbols(const IndexedImage& image, const std::vector<SmallFeature>& features, const CellBox& box,
                    const PictureSettings& settings, std::string& out) {
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), box.columns, box.rows);
  set_colours(config.get(), settings.colours);
  // Block elements and spaces, which every terminal font has; or ASCII.
  ChafaPtr<ChafaSymbolMap> symbol_map(chafa_symbol_map_new());
  const auto tags = settings.utf8 ? CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE
                                  : CHAFA_SYMBOL_TAG_ASCII | CHAFA_SYMBOL_TAG_SPACE;
  chafa_symbol_map_add_by_tags(symbol_map.get(), static_cast<ChafaSymbolTags>(tags));
  chafa_symbol_map_remove_by_tags(symbol_map.get(),
                                  static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
  chafa_canvas_config_set_symbol_map(config.get(), symbol_map.get());

  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  const std::vector<std::uint8_t> rgba = to_rgba(image);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), image.width, image.height,
                               image.width * 4);
  stamp_features(image, features, canvas.get(), box, settings);

  ChafaPtr<ChafaTermInfo> info(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  ChafaPtr<GString> printed(chafa_canvas_print(canvas.get(), info.get()));
  const std::string_view text(printed->str, printed->len);
  out.reserve(out.size() + text.size() + static_cast<std::size_t>(box.rows) * 10);
  std::size_t start = 0;
  for (int row = 0; row < box.rows && start <= text.size(); ++row) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    move_to(out, box.row + row, box.column);
    out += text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace kpg

KPG_MODULE_EXPORT(kpg::kSymbolsModule, kpg::draw_symbols);
