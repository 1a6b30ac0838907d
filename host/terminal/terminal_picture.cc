#include "host/terminal/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "base/utf8.h"
#include "graphics/graphics_screen.h"
#include "host/terminal/block_symbols.h"
#include "host/terminal/colours.h"
#include "host/terminal/cp437.h"
#include "host/terminal/half_blocks.h"
#include "host/terminal/indexed_image.h"
#include "host/terminal/picture_cells.h"
#include "host/terminal/picture_formats.h"
#include "host/terminal/picture_modules.h"

namespace kpg {
namespace {

/// Cell size assumed for pixel protocols when the terminal does not report
/// one: the common 8 x 16, which keeps the usual 1:2 cell shape.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;

/// The text a screen printed, as that text (printed_runs over `box`), in
/// the colours it was printed in on the screen's background (register 0),
/// each run written together. A line of text reads better so than as a
/// picture of its 8 x 8 glyphs, and costs a few dozen bytes rather than an
/// image.
void render_text(const GraphicsScreen& screen, const CellBox& box, const PictureSettings& settings,
                 std::string& out) {
  const Rgb8 background = register_colour(screen.registers()[0]);
  for (const PrintedRun& run : printed_runs(screen.printed_text(), box.columns, box.rows)) {
    move_to(out, box.row + run.row, box.column + run.column);
    const std::string foreground = picture_sgr(register_colour(screen.registers()[run.attribute]), 30, settings.colours);
    if (!foreground.empty())
      out += "\x1b[0;" + foreground + ";" + picture_sgr(background, 40, settings.colours) + "m";
    for (const std::uint8_t character : run.characters) {
      if (settings.utf8) {
        append_utf8(out, cp437_to_unicode(character));
      } else {
        out += cp437_to_ascii(character);
      }
    }
    if (!foreground.empty()) out += "\x1b[0m";
  }
}

/// Blanks over `box` in the SGR colours `sgr` (empty: the terminal's
/// defaults). Spaces rather than an erase, which some terminals do in
/// their default background whatever the colour set.
void paint_box(const CellBox& box, const std::string& sgr, std::string& out) {
  const std::string blanks(static_cast<std::size_t>(box.columns), ' ');
  out += "\x1b[0" + (sgr.empty() ? "" : ";" + sgr) + "m";
  for (int row = 0; row < box.rows; ++row) {
    move_to(out, box.row + row, box.column);
    out += blanks;
  }
  out += "\x1b[0m";
}

/// `box` in the screen's background (register 0), as the picture's area
/// is where no text covers it; nothing without colours.
void paint_background(const GraphicsScreen& screen, const CellBox& box, const PictureSettings& settings,
                      std::string& out) {
  const std::string background = picture_sgr(register_colour(screen.registers()[0]), 40, settings.colours);
  if (!background.empty()) paint_box(box, background, out);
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
  settings.protocol = terminal.graphics;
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

TerminalPicture::TerminalPicture(const TerminalDescription& terminal, std::shared_ptr<PictureModules> modules)
    : TerminalPicture(picture_settings(terminal), std::move(modules)) {}

TerminalPicture::TerminalPicture(const PictureSettings& settings, const std::filesystem::path& folder)
    : TerminalPicture(settings, std::make_shared<PictureModules>(folder)) {}

TerminalPicture::TerminalPicture(const PictureSettings& settings, std::shared_ptr<PictureModules> modules)
    : settings_(settings), modules_(std::move(modules)) {}

TerminalPicture::~TerminalPicture() = default;

PictureProtocol TerminalPicture::protocol() {
  switch (settings_.protocol) {
    case PictureProtocol::kSixel: return modules_->sixel() ? PictureProtocol::kSixel : PictureProtocol::kSymbols;
    case PictureProtocol::kIterm: return modules_->png() ? PictureProtocol::kIterm : PictureProtocol::kSymbols;
    case PictureProtocol::kKitty:
    case PictureProtocol::kSymbols: break;
  }
  return settings_.protocol;
}

const std::vector<std::string>& TerminalPicture::module_failures() const { return modules_->failures(); }

std::string_view TerminalPicture::clear_sequence() const {
  return settings_.protocol == PictureProtocol::kKitty ? kKittyDeleteImages : std::string_view{};
}

std::string TerminalPicture::render(const GraphicsScreen& screen, int columns, int rows) {
  IndexedImage image = image_of(screen);
  const std::vector<SmallFeature> features = small_features(image);
  const PictureProtocol protocol = this->protocol();
  // Sixel and iTerm2 leave the cursor below their image; kitty is asked to
  // leave it where it was.
  const bool cursor_below = protocol == PictureProtocol::kSixel || protocol == PictureProtocol::kIterm;
  const int usable_rows = cursor_below && rows > 1 ? rows - 1 : rows;
  const CellBox box = fit_picture(columns, usable_rows, settings_.cell_width, settings_.cell_height);

  std::string out(clear_sequence());
  if (screen.only_printed_text()) {
    paint_background(screen, box, settings_, out);
    render_text(screen, box, settings_, out);
    return out;
  }
  if (protocol == PictureProtocol::kSymbols) {
    if (!modules_->draw_symbols(image, features, box, settings_, out))
      draw_block_symbols(image, features, box, settings_, out);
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
  // Kitty's image lies under the text; some terminals (Konsole) show it
  // only under cells of the default background, not under black ones.
  if (protocol == PictureProtocol::kKitty) paint_box(box, {}, out);
  move_to(out, box.row, box.column);
  switch (protocol) {
    case PictureProtocol::kSixel:
      // An encoder that fails has given its module up: the picture goes
      // again, as symbols.
      if (!modules_->encode_sixel(scale_nearest(image, width, height), out)) return render(screen, columns, rows);
      break;
    case PictureProtocol::kKitty: out += kitty_image(image, box.columns, box.rows); break;
    case PictureProtocol::kIterm: {
      std::string png;
      if (!modules_->encode_png(image, png)) return render(screen, columns, rows);
      out += iterm_image(png, box.columns, box.rows);
      break;
    }
    case PictureProtocol::kSymbols: break;
  }
  render_text(screen, box, settings_, out);
  return out;
}

}  // namespace kpg
