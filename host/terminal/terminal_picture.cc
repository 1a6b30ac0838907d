#include "host/terminal/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <chafa.h>

#include "base/utf8.h"
#include "graphics/graphics_screen.h"
#include "host/terminal/colours.h"
#include "host/terminal/cp437.h"
#include "host/terminal/indexed_image.h"
#include "host/terminal/picture_formats.h"

namespace kpg {
namespace {

constexpr int kWidth = GraphicsScreen::kWidth;
constexpr int kHeight = GraphicsScreen::kHeight;
constexpr char32_t kFullBlock = 0x2588;
/// Cell size assumed for pixel protocols when the terminal does not report
/// one: the common 8 x 16, which keeps the usual 1:2 cell shape.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;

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

/// The canvas's raw colour for `rgb`: the colour itself in true colour,
/// else the nearest pen of those the canvas mode uses.
int raw_colour(Rgb8 rgb, PictureColours colours) {
  switch (colours) {
    case PictureColours::kTrueColour: return rgb.red << 16 | rgb.green << 8 | rgb.blue;
    case PictureColours::k256: return nearest_xterm256(rgb);
    case PictureColours::k16: return foreground_colour(nearest_pc_colour(rgb, 16), ColourDepth::k16).index;
    case PictureColours::k8: return foreground_colour(nearest_pc_colour(rgb, 8), ColourDepth::k8).index;
    case PictureColours::kNone: break;
  }
  return 0;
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
    const int pen = raw_colour(image.palette[feature.index], settings.colours);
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

void move_to(std::string& out, int row, int column);

/// SGR parameters for `rgb` as a foreground (30) or background (40) in the
/// colours of `colours`; empty without colours.
std::string sgr_colour(Rgb8 rgb, int base, PictureColours colours) {
  const int pen = raw_colour(rgb, colours);
  switch (colours) {
    case PictureColours::kTrueColour:
      return std::to_string(base + 8) + ";2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
             std::to_string(rgb.blue);
    case PictureColours::k256: return std::to_string(base + 8) + ";5;" + std::to_string(pen);
    case PictureColours::k16: return std::to_string(pen < 8 ? base + pen : base + 60 + pen - 8);
    case PictureColours::k8: return std::to_string(base + pen);
    case PictureColours::kNone: break;
  }
  return {};
}

/// The text a screen printed, as that text: its 40 x 25 grid spread over
/// `box`, each run of characters written together, in the colours it was
/// printed in on the screen's background (register 0). A line of text reads
/// better so than as a picture of its 8 x 8 glyphs, and costs a few dozen
/// bytes rather than an image. A run that the grid wrapped at its last
/// column goes on in the same terminal row while the box has room (a wide
/// box has twice the grid's columns) for all of its next row's part, so
/// that a long line (the fatal report's) is read whole.
void render_text(const GraphicsScreen& screen, const CellBox& box, const PictureSettings& settings,
                 std::string& out) {
  const GraphicsScreen::PrintedText printed = screen.printed_text();
  const Rgb8 background = register_colour(screen.registers()[0]);
  constexpr int kColumns = GraphicsScreen::kTextColumns;
  constexpr int kRows = GraphicsScreen::kTextRows;
  auto at = [&](int row, int column) -> const GraphicsScreen::PrintedCell& {
    return printed[static_cast<std::size_t>(row * kColumns + column)];
  };
  int row = 0;
  int column = 0;
  while (row < kRows) {
    if (column >= kColumns) {
      ++row;
      column = 0;
      continue;
    }
    const GraphicsScreen::PrintedCell& first = at(row, column);
    if (!first.held) {
      ++column;
      continue;
    }
    const int left = box.column + column * box.columns / kColumns;
    int room = box.column + box.columns - left;
    move_to(out, box.row + row * box.rows / kRows, left);
    const std::string foreground = sgr_colour(register_colour(screen.registers()[first.attribute]), 30, settings.colours);
    if (!foreground.empty())
      out += "\x1b[0;" + foreground + ";" + sgr_colour(background, 40, settings.colours) + "m";
    while (room > 0 && at(row, column).held && at(row, column).attribute == first.attribute) {
      const std::uint8_t character = at(row, column).character;
      if (settings.utf8) {
        append_utf8(out, cp437_to_unicode(character));
      } else {
        out += cp437_to_ascii(character);
      }
      --room;
      if (++column == kColumns) {
        // The grid wrapped the run: it goes on here if all of its next
        // row's part fits, else that part stays at its own row.
        if (row + 1 >= kRows) break;
        int next = 0;
        while (next < kColumns && at(row + 1, next).held && at(row + 1, next).attribute == first.attribute) ++next;
        if (next == 0 || next > room) break;
        ++row;
        column = 0;
      }
    }
    if (!foreground.empty()) out += "\x1b[0m";
  }
}

/// The picture as symbols in `box`, each row placed by itself, so that
/// nothing outside the box is touched and nothing scrolls.
void render_symbols(const IndexedImage& image, const std::vector<SmallFeature>& features, const CellBox& box,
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

void move_to(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

}  // namespace

CellBox fit_picture(int columns, int rows, int cell_width, int cell_height) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (cell_width <= 0 || cell_height <= 0) {
    cell_width = 1;
    cell_height = 2;
  }
  const long long width = static_cast<long long>(columns) * cell_width;
  const long long height = static_cast<long long>(rows) * cell_height;
  CellBox box;
  if (width * 3 <= height * 4) {
    box.columns = columns;
    // Rows of the 4:3 height, rounded to the nearest cell.
    box.rows = static_cast<int>((width * 3 * 2 + 4 * cell_height) / (4 * cell_height * 2));
  } else {
    box.rows = rows;
    box.columns = static_cast<int>((height * 4 * 2 + 3 * cell_width) / (3 * cell_width * 2));
  }
  box.columns = std::clamp(box.columns, 1, columns);
  box.rows = std::clamp(box.rows, 1, rows);
  box.column = (columns - box.columns) / 2;
  box.row = (rows - box.rows) / 2;
  return box;
}

PictureSettings picture_settings(const TerminalDescription& terminal) {
  PictureSettings settings;
  switch (terminal.graphics) {
    case GraphicsProtocol::kNone: settings.protocol = PictureProtocol::kSymbols; break;
    case GraphicsProtocol::kSixel: settings.protocol = PictureProtocol::kSixel; break;
    case GraphicsProtocol::kKitty: settings.protocol = PictureProtocol::kKitty; break;
    case GraphicsProtocol::kIterm: settings.protocol = PictureProtocol::kIterm; break;
  }
  if (terminal.direct_colour && terminal.colours >= 256) {
    settings.colours = PictureColours::kTrueColour;
  } else if (terminal.colours >= 256) {
    settings.colours = PictureColours::k256;
  } else if (terminal.colours >= 16) {
    settings.colours = PictureColours::k16;
  } else if (terminal.colours >= 8) {
    settings.colours = PictureColours::k8;
  } else {
    settings.colours = PictureColours::kNone;
  }
  settings.cell_width = terminal.cell_width;
  settings.cell_height = terminal.cell_height;
  settings.utf8 = terminal.utf8;
  return settings;
}

TerminalPicture::TerminalPicture(const TerminalDescription& terminal) : settings_(picture_settings(terminal)) {}

TerminalPicture::TerminalPicture(const PictureSettings& settings) : settings_(settings) {}

std::string_view TerminalPicture::clear_sequence() const {
  return settings_.protocol == PictureProtocol::kKitty ? kKittyDeleteImages : std::string_view{};
}

std::string TerminalPicture::render(const GraphicsScreen& screen, int columns, int rows) {
  IndexedImage image = image_of(screen);
  const std::vector<SmallFeature> features = small_features(image);
  const PictureProtocol protocol = settings_.protocol;
  // Sixel and iTerm2 leave the cursor below their image; kitty is asked to
  // leave it where it was.
  const bool cursor_below = protocol == PictureProtocol::kSixel || protocol == PictureProtocol::kIterm;
  const int usable_rows = cursor_below && rows > 1 ? rows - 1 : rows;
  const CellBox box = fit_picture(columns, usable_rows, settings_.cell_width, settings_.cell_height);

  std::string out(clear_sequence());
  if (screen.only_printed_text()) {
    render_text(screen, box, settings_, out);
    return out;
  }
  if (protocol == PictureProtocol::kSymbols) {
    render_symbols(image, features, box, settings_, out);
    // Text printed over the picture (the fatal report) goes on top, to be read.
    render_text(screen, box, settings_, out);
    return out;
  }
  const bool known_cell = settings_.cell_width > 0 && settings_.cell_height > 0;
  const int width = box.columns * (known_cell ? settings_.cell_width : kDefaultCellWidth);
  const int height = box.rows * (known_cell ? settings_.cell_height : kDefaultCellHeight);
  // Shrunk to fewer pixels than it has, the picture keeps only every few of
  // them: a small feature is first made as large as one pixel it shrinks to.
  widen_features(image, features, (image.width + width - 1) / width, (image.height + height - 1) / height);
  move_to(out, box.row, box.column);
  switch (protocol) {
    case PictureProtocol::kSixel: out += sixel_image(scale_nearest(image, width, height)); break;
    case PictureProtocol::kKitty: out += kitty_image(image, box.columns, box.rows); break;
    case PictureProtocol::kIterm: out += iterm_image(image, box.columns, box.rows); break;
    case PictureProtocol::kSymbols: break;
  }
  render_text(screen, box, settings_, out);
  return out;
}

}  // namespace kpg
