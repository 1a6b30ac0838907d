#include "host/terminal/terminal_picture.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <chafa.h>

#include "graphics/graphics_screen.h"
#include "graphics/pc_colours.h"

extern char** environ;

namespace kpg {
namespace {

constexpr int kWidth = GraphicsScreen::kWidth;
constexpr int kHeight = GraphicsScreen::kHeight;
/// The attribute the map view draws its dot in.
constexpr std::uint8_t kDotAttribute = 255;
constexpr char32_t kFullBlock = 0x2588;
/// Cell size assumed for pixel protocols when the terminal does not report
/// one: the common 8 x 16, which keeps the usual 1:2 cell shape.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d\x1b\\";

struct ChafaDeleter {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
  void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
  void operator()(GString* text) const { g_string_free(text, TRUE); }
};
template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaDeleter>;

std::string_view environment_value(const std::vector<std::string>& environment,
                                   std::string_view name) {
  for (const std::string& entry : environment) {
    std::string_view view = entry;
    if (view.size() > name.size() && view.starts_with(name) && view[name.size()] == '=') {
      return view.substr(name.size() + 1);
    }
  }
  return {};
}

/// Neither tmux nor screen passes our pixel protocols through reliably, and
/// chafa's database may still credit the outer terminal with them.
bool inside_multiplexer(const std::vector<std::string>& environment) {
  const std::string_view term = environment_value(environment, "TERM");
  return !environment_value(environment, "TMUX").empty() || term.starts_with("tmux") ||
         term.starts_with("screen");
}

std::uint32_t packed_rgb(const Rgb6& colour) {
  const Rgb8 rgb = register_colour(colour);
  return (std::uint32_t{rgb.red} << 16) | (std::uint32_t{rgb.green} << 8) | rgb.blue;
}

/// The frame buffer as RGBA, 4 bytes a pixel, row by row.
std::vector<std::uint8_t> to_rgba(const GraphicsScreen& screen) {
  std::array<std::array<std::uint8_t, 4>, 256> lookup{};
  for (std::size_t attribute = 0; attribute < lookup.size(); ++attribute) {
    const Rgb8 colour = register_colour(screen.registers()[attribute]);
    lookup[attribute] = {colour.red, colour.green, colour.blue, 255};
  }
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  const auto& frame = screen.frame_buffer();
  for (std::size_t offset = 0; offset < std::size_t{kWidth} * kHeight; ++offset) {
    std::copy_n(lookup[frame[offset]].begin(), 4, rgba.begin() + static_cast<std::ptrdiff_t>(offset * 4));
  }
  return rgba;
}

/// Makes every dot pixel at least `size_x` x `size_y` pixels, one output
/// pixel's footprint, so that an image smaller than the picture, which keeps
/// only every few pixels, cannot step over the dot.
void widen_dot(const GraphicsScreen& screen, std::vector<std::uint8_t>& rgba, int size_x, int size_y) {
  const std::uint32_t colour = packed_rgb(screen.registers()[kDotAttribute]);
  const std::array<std::uint8_t, 4> dot = {static_cast<std::uint8_t>(colour >> 16),
                                           static_cast<std::uint8_t>(colour >> 8),
                                           static_cast<std::uint8_t>(colour), 255};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (screen.pixel(x, y) != kDotAttribute) continue;
      for (int v = std::max(0, y - size_y / 2); v < std::min(kHeight, y - size_y / 2 + size_y); ++v) {
        for (int u = std::max(0, x - size_x / 2); u < std::min(kWidth, x - size_x / 2 + size_x); ++u) {
          std::copy_n(dot.begin(), 4, rgba.begin() + (static_cast<std::ptrdiff_t>(v) * kWidth + u) * 4);
        }
      }
    }
  }
}

/// The terminal's standard colour of pen `index` of the 256 (xterm's).
std::array<int, 3> pen_rgb(int index) {
  static constexpr std::array<std::array<int, 3>, 16> kBase = {{
      {0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0},
      {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
      {127, 127, 127}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
      {92, 92, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
  }};
  if (index < 16) return kBase[static_cast<std::size_t>(index)];
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
  const int cube = index - 16;
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

/// The pen nearest to `rgb` (0xRRGGBB) among those of the canvas mode.
/// chafa 1.12 looks packed colours up wrongly in its perceptual colour
/// space, so the dot's pen is chosen here.
int nearest_pen(std::uint32_t rgb, PictureColours colours) {
  const int first = colours == PictureColours::k256 ? 16 : 0;
  const int last = colours == PictureColours::k256 ? 255 : colours == PictureColours::k16 ? 15 : 7;
  const std::array<int, 3> wanted = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                     static_cast<int>(rgb & 0xFF)};
  int best = first;
  int best_distance = -1;
  for (int pen = first; pen <= last; ++pen) {
    const std::array<int, 3> colour = pen_rgb(pen);
    int distance = 0;
    for (std::size_t i = 0; i < 3; ++i) distance += (colour[i] - wanted[i]) * (colour[i] - wanted[i]);
    if (best_distance < 0 || distance < best_distance) {
      best = pen;
      best_distance = distance;
    }
  }
  return best;
}

/// The picture at `width` x `height`, each pixel the source pixel under
/// its top-left corner. A filtered scaling would blend every edge of the map
/// into new colours, which a sixel's fixed palette then shows as noise
/// (and which quadruple its size); this keeps the pixels crisp, as they were
/// on the monitor, and the dot pure red.
std::vector<std::uint8_t> scale_nearest(const std::vector<std::uint8_t>& rgba, int width, int height) {
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  auto out = scaled.begin();
  for (int y = 0; y < height; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y * kHeight / height) * kWidth;
    for (int x = 0; x < width; ++x) {
      out = std::copy_n(rgba.begin() + (row + x * kWidth / width) * 4, 4, out);
    }
  }
  return scaled;
}

/// The dot is 5 x 5 pixels; a symbol cell covers about 4 x 7 of them, so a
/// dot split over two or four cells would melt into the map's colours, and
/// even a whole one is only a fraction of its cell, which the symbol match
/// may give away. So every cell holding a pixel of the dot becomes a solid
/// block of the dot's colour: the park's place shows as one to four cells,
/// never as nothing, in every colour depth (without colours, as a block of
/// the terminal's foreground).
void stamp_dot_cells(const GraphicsScreen& screen, ChafaCanvas* canvas, const CellBox& box,
                     PictureColours colours) {
  const std::uint32_t rgb = packed_rgb(screen.registers()[kDotAttribute]);
  const bool indexed = colours != PictureColours::kTrueColour && colours != PictureColours::kNone;
  const int pen = indexed ? nearest_pen(rgb, colours) : static_cast<int>(rgb);
  std::vector<bool> stamped(static_cast<std::size_t>(box.columns * box.rows), false);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (screen.pixel(x, y) != kDotAttribute) continue;
      const int column = x * box.columns / kWidth;
      const int row = y * box.rows / kHeight;
      auto cell = static_cast<std::size_t>(row * box.columns + column);
      if (stamped[cell]) continue;
      stamped[cell] = true;
      chafa_canvas_set_char_at(canvas, column, row, kFullBlock);
      if (colours != PictureColours::kNone) chafa_canvas_set_raw_colors_at(canvas, column, row, pen, pen);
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

ChafaPixelMode pixel_mode(PictureProtocol protocol) {
  switch (protocol) {
    case PictureProtocol::kSymbols: return CHAFA_PIXEL_MODE_SYMBOLS;
    case PictureProtocol::kSixel: return CHAFA_PIXEL_MODE_SIXELS;
    case PictureProtocol::kKitty: return CHAFA_PIXEL_MODE_KITTY;
    case PictureProtocol::kIterm: return CHAFA_PIXEL_MODE_ITERM2;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

/// The canvas's colours, colour space and dithering for `settings`.
void set_colours(ChafaCanvasConfig* config, const PictureSettings& settings) {
  ChafaCanvasMode mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  bool perceptual = false;
  bool ordered_dither = false;
  switch (settings.protocol) {
    case PictureProtocol::kKitty:
    case PictureProtocol::kIterm:
      break;  // the picture's own colours, unquantised
    case PictureProtocol::kSixel:
      // The palette chafa fits to a picture left out the dot's red, a few
      // dozen pixels of 300,000, and showed it dull brown; the standard 256
      // hold pure red and come close to the map's colours.
      mode = CHAFA_CANVAS_MODE_INDEXED_256;
      perceptual = true;
      break;
    case PictureProtocol::kSymbols:
      mode = canvas_mode(settings.colours);
      // Choosing from the 240 colours by plain RGB distance turns the map's
      // deep sea teal and its forests grey; the perceptual space keeps them.
      // With 16 or 8 it does worse: hills and shores go red beside the dot.
      perceptual = settings.colours == PictureColours::k256;
      // With 16 colours or fewer an ordered pattern keeps land, water and
      // forest apart; with more, the map's flat colours stay flat. Both give
      // the same bytes for the same input, which diffusion across chafa's
      // threads need not.
      ordered_dither = settings.colours == PictureColours::k16 || settings.colours == PictureColours::k8 ||
                       settings.colours == PictureColours::kNone;
      break;
  }
  chafa_canvas_config_set_canvas_mode(config, mode);
  chafa_canvas_config_set_color_space(config, perceptual ? CHAFA_COLOR_SPACE_DIN99D : CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_dither_mode(config, ordered_dither ? CHAFA_DITHER_MODE_ORDERED : CHAFA_DITHER_MODE_NONE);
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

PictureSettings detect_picture_settings(const std::vector<std::string>& environment,
                                        int terminfo_colours) {
  std::vector<gchar*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
  envp.push_back(nullptr);
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_detect(chafa_term_db_get_default(), envp.data()));
  auto has = [&](ChafaTermSeq seq) { return chafa_term_info_have_seq(info.get(), seq) != FALSE; };

  PictureSettings settings;
  if (inside_multiplexer(environment)) {
    settings.protocol = PictureProtocol::kSymbols;
  } else if (has(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    settings.protocol = PictureProtocol::kKitty;
  } else if (has(CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    settings.protocol = PictureProtocol::kSixel;
  } else if (has(CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    settings.protocol = PictureProtocol::kIterm;
  }

  if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    settings.colours = PictureColours::kTrueColour;
  } else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
    settings.colours = PictureColours::k256;
  } else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) {
    settings.colours = PictureColours::k16;
  } else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_8)) {
    settings.colours = PictureColours::k8;
  } else {
    settings.colours = PictureColours::kNone;
  }
  // A description with fewer than 256 colours is believed over the
  // database, which gives unknown terminals 256.
  if (terminfo_colours > 0 && terminfo_colours < 256) {
    const PictureColours most = terminfo_colours >= 16  ? PictureColours::k16
                                : terminfo_colours >= 8 ? PictureColours::k8
                                                        : PictureColours::kNone;
    // The enumerators go from most colours to fewest.
    settings.colours = std::max(settings.colours, most);
  }
  return settings;
}

TerminalPicture::TerminalPicture(int terminfo_colours) : ask_cell_size_(true) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  settings_ = detect_picture_settings(environment, terminfo_colours);
}

TerminalPicture::TerminalPicture(const PictureSettings& settings) : settings_(settings) {}

std::string_view TerminalPicture::clear_sequence() const {
  return settings_.protocol == PictureProtocol::kKitty ? kKittyDeleteAll : std::string_view{};
}

std::string TerminalPicture::render(const GraphicsScreen& screen, int columns, int rows) {
  if (ask_cell_size_) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      settings_.cell_width = size.ws_xpixel / size.ws_col;
      settings_.cell_height = size.ws_ypixel / size.ws_row;
    }
  }
  const bool symbols = settings_.protocol == PictureProtocol::kSymbols;
  const int usable_rows = !symbols && rows > 1 ? rows - 1 : rows;
  const CellBox box = fit_picture(columns, usable_rows, settings_.cell_width, settings_.cell_height);
  const bool known_cell = settings_.cell_width > 0 && settings_.cell_height > 0;
  const int cell_width = known_cell ? settings_.cell_width : kDefaultCellWidth;
  const int cell_height = known_cell ? settings_.cell_height : kDefaultCellHeight;

  std::vector<std::uint8_t> rgba = to_rgba(screen);
  int image_width = kWidth;
  int image_height = kHeight;
  if (!symbols) {
    image_width = box.columns * cell_width;
    image_height = box.rows * cell_height;
    const int size_x = (kWidth + image_width - 1) / image_width;
    const int size_y = (kHeight + image_height - 1) / image_height;
    if (size_x > 1 || size_y > 1) widen_dot(screen, rgba, size_x, size_y);
    rgba = scale_nearest(rgba, image_width, image_height);
  }

  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), box.columns, box.rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
  chafa_canvas_config_set_pixel_mode(config.get(), pixel_mode(settings_.protocol));
  set_colours(config.get(), settings_);
  // Block elements and spaces: every terminal font has them.
  ChafaPtr<ChafaSymbolMap> symbol_map(chafa_symbol_map_new());
  chafa_symbol_map_add_by_tags(symbol_map.get(),
                               static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
  chafa_symbol_map_remove_by_tags(symbol_map.get(),
                                  static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
  chafa_canvas_config_set_symbol_map(config.get(), symbol_map.get());

  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), image_width,
                               image_height, image_width * 4);
  if (symbols) stamp_dot_cells(screen, canvas.get(), box, settings_.colours);

  // The fallback description holds the standard sequences of every
  // protocol; which of them is used was settled above.
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  ChafaPtr<GString> printed(chafa_canvas_print(canvas.get(), info.get()));
  const std::string_view text(printed->str, printed->len);

  std::string out(clear_sequence());
  out.reserve(out.size() + text.size() + static_cast<std::size_t>(box.rows) * 10);
  if (!symbols) {
    move_to(out, box.row, box.column);
    out += text;
    return out;
  }
  // Symbols come as rows separated by line ends; each row is placed itself,
  // so that nothing outside the box is touched and nothing scrolls.
  std::size_t start = 0;
  for (int row = 0; row < box.rows && start <= text.size(); ++row) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    move_to(out, box.row + row, box.column);
    out += text.substr(start, end - start);
    start = end + 1;
  }
  return out;
}

}  // namespace kpg
