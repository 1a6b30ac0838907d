#include "host/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

// ---- Fitting the 4:3 picture into cells ----

struct FitCase {
  int columns, rows, cell_width, cell_height;
  CellBox expected;
};

TEST(FitPicture, LargestCentredFourByThreeBox) {
  const FitCase cases[] = {
      {80, 43, 0, 0, {0, 6, 80, 30}},      // unknown cells count as 1:2
      {80, 43, 8, 16, {0, 6, 80, 30}},
      {80, 43, 7, 15, {0, 7, 80, 28}},     // 420 pixels high are 28 rows
      {80, 25, 8, 16, {6, 0, 67, 25}},     // too low: the height decides
      {200, 50, 8, 16, {33, 0, 133, 50}},
      {3, 40, 0, 0, {0, 19, 3, 1}},
      {1, 1, 8, 16, {0, 0, 1, 1}},
      {0, -4, 8, 16, {0, 0, 1, 1}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(c.expected, fit_picture(c.columns, c.rows, c.cell_width, c.cell_height))
        << c.columns << " x " << c.rows << " cells of " << c.cell_width << " x " << c.cell_height;
  }
}

// ---- What the environment says ----

struct DetectCase {
  std::vector<std::string> environment;
  int terminfo_colours;
  PictureProtocol protocol;
  PictureColours colours;
};

// The pixel protocols and colour depths of known terminals come from
// libchafa's own database; what is checked here is what we do with them.
TEST(DetectPictureSettings, ProtocolAndColoursFromTheEnvironment) {
  const DetectCase cases[] = {
      {{"TERM=foot"}, 0, PictureProtocol::kSixel, PictureColours::k256},
      {{"TERM=xterm-kitty"}, 0, PictureProtocol::kKitty, PictureColours::kTrueColour},
      // Inside a multiplexer, symbols even where the outer terminal has pixels.
      {{"TERM=foot", "TMUX=sock,1,0"}, 0, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=xterm-kitty", "TMUX=sock,1,0"}, 0, PictureProtocol::kSymbols, PictureColours::kTrueColour},
      {{"TERM=tmux-256color"}, 0, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=screen-256color"}, 0, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=linux"}, 0, PictureProtocol::kSymbols, PictureColours::k16},
      // The description's count lowers the colours, never raises them.
      {{"TERM=xterm-256color"}, 256, PictureProtocol::kSymbols, PictureColours::kTrueColour},
      {{"TERM=xterm-256color"}, 88, PictureProtocol::kSymbols, PictureColours::k16},
      {{"TERM=xterm-256color"}, 8, PictureProtocol::kSymbols, PictureColours::k8},
      {{"TERM=xterm-256color"}, 2, PictureProtocol::kSymbols, PictureColours::kNone},
      {{"TERM=linux"}, 256, PictureProtocol::kSymbols, PictureColours::k16},
  };
  for (const DetectCase& c : cases) {
    const PictureSettings settings = detect_picture_settings(c.environment, c.terminfo_colours);
    std::string name;
    for (const std::string& entry : c.environment) name += entry + " ";
    EXPECT_EQ(c.protocol, settings.protocol) << name << c.terminfo_colours;
    EXPECT_EQ(c.colours, settings.colours) << name << c.terminfo_colours;
  }
}

// ---- A terminal just good enough to read symbol output ----

struct Rgb {
  int red = -1, green = -1, blue = -1;  // -1: the terminal's default colour
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << colour.red << "," << colour.green << "," << colour.blue << ")";
  }
};

struct Cell {
  char32_t glyph = 0;
  Rgb foreground, background;
  int writes = 0;
};

Rgb xterm_colour(int index) {
  static constexpr std::array<Rgb, 16> kBase = {{{0, 0, 0},       {205, 0, 0},     {0, 205, 0},
                                                 {205, 205, 0},   {0, 0, 238},     {205, 0, 205},
                                                 {0, 205, 205},   {229, 229, 229}, {127, 127, 127},
                                                 {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                                 {92, 92, 255},   {255, 0, 255},   {0, 255, 255},
                                                 {255, 255, 255}}};
  if (index < 16) return kBase[static_cast<std::size_t>(index)];
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
  const int cube = index - 16;
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

/// Plays CSI row;column H, SGR colours (8, 16, 256 and direct) and UTF-8
/// text onto a grid; anything else is a failure. Writes outside the grid
/// are counted, not stored.
class SymbolTerminal {
 public:
  SymbolTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  void play(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        ASSERT_LT(at + 1, bytes.size());
        ASSERT_EQ('[', bytes[at + 1]) << "not a CSI sequence at byte " << at;
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] == ';' || std::isdigit(static_cast<unsigned char>(bytes[end])))) ++end;
        ASSERT_LT(end, bytes.size());
        control(bytes[end], numbers(bytes.substr(at + 2, end - at - 2)));
        at = end + 1;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int{byte} << " at " << at;
        int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        char32_t glyph = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]) & 0x3F);
        put(glyph);
        at += static_cast<std::size_t>(length);
      }
    }
  }

  const Cell& cell(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  int outside_writes() const { return outside_writes_; }

 private:
  static std::vector<int> numbers(const std::string& text) {
    std::vector<int> values{0};
    for (char c : text) {
      if (c == ';') values.push_back(0);
      else values.back() = values.back() * 10 + (c - '0');
    }
    return values;
  }

  void control(char final, const std::vector<int>& values) {
    if (final == 'H') {
      row_ = std::max(values[0], 1) - 1;
      column_ = values.size() > 1 ? std::max(values[1], 1) - 1 : 0;
      return;
    }
    ASSERT_EQ('m', final) << "unexpected CSI final " << final;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) { foreground_ = background_ = Rgb{}; inverse_ = false; }
      else if (v == 7) inverse_ = true;
      else if (v == 27) inverse_ = false;
      else if (v >= 30 && v <= 37) foreground_ = xterm_colour(v - 30);
      else if (v >= 90 && v <= 97) foreground_ = xterm_colour(v - 90 + 8);
      else if (v >= 40 && v <= 47) background_ = xterm_colour(v - 40);
      else if (v >= 100 && v <= 107) background_ = xterm_colour(v - 100 + 8);
      else if (v == 39) foreground_ = Rgb{};
      else if (v == 49) background_ = Rgb{};
      else if (v == 38 || v == 48) {
        Rgb& target = v == 38 ? foreground_ : background_;
        ASSERT_LT(i + 1, values.size());
        if (values[i + 1] == 5) {
          ASSERT_LT(i + 2, values.size());
          target = xterm_colour(values[i + 2]);
          i += 2;
        } else {
          ASSERT_EQ(2, values[i + 1]);
          ASSERT_LT(i + 4, values.size());
          target = {values[i + 2], values[i + 3], values[i + 4]};
          i += 4;
        }
      } else if (v != 1 && v != 22) {
        ADD_FAILURE() << "unexpected SGR " << v;
      }
    }
  }

  void put(char32_t glyph) {
    if (column_ >= columns_ || row_ >= rows_) {
      ++outside_writes_;
    } else {
      Cell& target = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
      target.glyph = glyph;
      target.foreground = inverse_ ? background_ : foreground_;
      target.background = inverse_ ? foreground_ : background_;
      ++target.writes;
    }
    ++column_;
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  int column_ = 0, row_ = 0;
  Rgb foreground_, background_;
  bool inverse_ = false;
  int outside_writes_ = 0;
};

bool is_red(const Rgb& colour) { return colour.red >= 128 && colour.green < 64 && colour.blue < 64; }

/// The colours a cell paints: a space only its background, a full block
/// only its foreground, other symbols both.
std::vector<Rgb> visible_colours(const Cell& cell) {
  if (cell.glyph == U' ') return {cell.background};
  if (cell.glyph == U'\u2588') return {cell.foreground};
  return {cell.foreground, cell.background};
}

bool shows_red(const Cell& cell) {
  const std::vector<Rgb> colours = visible_colours(cell);
  return std::any_of(colours.begin(), colours.end(), is_red);
}

/// A blue field with the map view's dot: 21 pixels of attribute 255 in
/// bright red, the 5 x 5 box's top-left corner at (x, y).
void draw_field_with_dot(GraphicsScreen& screen, int x, int y) {
  for (int v = 0; v < GraphicsScreen::kHeight; ++v) {
    for (int u = 0; u < GraphicsScreen::kWidth; ++u) screen.set_pixel(u, v, 1);
  }
  screen.set_palette(255, 63);
  const auto centre_x = static_cast<std::int16_t>(x + 2);
  const auto centre_y = static_cast<std::int16_t>(y + 2);
  screen.draw_circle(centre_x, centre_y, 2, 255);
  screen.flood_fill(centre_x, centre_y, 255, 255);
}

struct SymbolCase {
  PictureColours colours;
  int columns, rows;
  int dot_x, dot_y;
  int dot_column, dot_row;  // the cell of the dot's centre pixel, 0-based
};

TEST(TerminalPictureSymbols, DotCellIsRedAndTheFieldIsNot) {
  const SymbolCase cases[] = {
      {PictureColours::kTrueColour, 80, 43, 100, 50, 25, 13},
      {PictureColours::k256, 80, 43, 310, 190, 78, 34},
      {PictureColours::k256, 24, 14, 150, 96, 11, 6},   // a cell many times the dot
      {PictureColours::k16, 40, 20, 100, 50, 12, 5},
      {PictureColours::k8, 80, 25, 20, 150, 10, 19},
  };
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "colours " << static_cast<int>(c.colours) << ", " << c.columns
                                    << " x " << c.rows << ", dot at " << c.dot_x << "," << c.dot_y);
    GraphicsScreen screen;
    draw_field_with_dot(screen, c.dot_x, c.dot_y);
    TerminalPicture picture(PictureSettings{PictureProtocol::kSymbols, c.colours, 0, 0});
    const std::string bytes = picture.render(screen, c.columns, c.rows);
    EXPECT_EQ(bytes, picture.render(screen, c.columns, c.rows)) << "not deterministic";

    SymbolTerminal terminal(c.columns, c.rows);
    terminal.play(bytes);
    EXPECT_EQ(0, terminal.outside_writes());
    const CellBox box = fit_picture(c.columns, c.rows, 0, 0);
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        const Cell& cell = terminal.cell(column, row);
        const bool inside = column >= box.column && column < box.column + box.columns &&
                            row >= box.row && row < box.row + box.rows;
        EXPECT_EQ(inside ? 1 : 0, cell.writes) << "cell " << column << "," << row;
        const bool far = std::abs(column - c.dot_column) >= 2 || std::abs(row - c.dot_row) >= 2;
        if (far) {
          EXPECT_FALSE(shows_red(cell)) << "red far from the dot at " << column << "," << row;
        }
        // In true colour the registers' 6 bits reach the terminal exactly:
        // 42 is 170, 63 is 255.
        if (inside && far && c.colours == PictureColours::kTrueColour) {
          for (const Rgb& colour : visible_colours(cell)) EXPECT_EQ((Rgb{0, 0, 170}), colour);
        }
      }
    }
    EXPECT_TRUE(shows_red(terminal.cell(c.dot_column, c.dot_row)));
    if (c.colours == PictureColours::kTrueColour) {
      EXPECT_EQ(std::vector<Rgb>{(Rgb{255, 0, 0})}, visible_colours(terminal.cell(c.dot_column, c.dot_row)));
    }
  }
}

// ---- Pixel protocols ----

struct PixelCase {
  PictureProtocol protocol;
  const char* head;  // how the output starts
  const char* tail;  // how it ends
};

TEST(TerminalPicturePixels, OneImageAtTheBoxCorner) {
  // 80 x 43 cells of 10 x 20 pixels, the bottom row kept free: 800 x 600
  // pixels from row 7, column 1.
  const PixelCase cases[] = {
      {PictureProtocol::kSixel, R"(^\x1b\[7;1H\x1bP[0-9;]*q"1;1;800;600[#0-9])", "\x1b\\"},
      {PictureProtocol::kKitty, R"(^\x1b_Ga=d\x1b\\\x1b\[7;1H\x1b_Ga=T,[^\x1b]*c=80,r=30)", "\x1b\\"},
      {PictureProtocol::kIterm, R"(^\x1b\[7;1H\x1b\]1337;File=inline=1;width=80;height=30;)", "\a"},
  };
  GraphicsScreen screen;
  draw_field_with_dot(screen, 100, 50);
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "protocol " << static_cast<int>(c.protocol));
    TerminalPicture picture(PictureSettings{c.protocol, PictureColours::kTrueColour, 10, 20});
    const std::string bytes = picture.render(screen, 80, 43);
    const std::string head = bytes.substr(0, 100);
    EXPECT_TRUE(std::regex_search(head, std::regex(c.head))) << head;
    EXPECT_TRUE(bytes.ends_with(c.tail)) << bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 20));
    EXPECT_EQ(bytes, picture.render(screen, 80, 43)) << "not deterministic";
  }
}

// ---- Sixel pixels ----

/// A sixel image decoded to pens: raster size, colour registers in
/// percent, and the pen of every pixel (-1 where nothing was drawn).
struct SixelImage {
  int width = 0, height = 0;
  std::vector<int> pens;
  std::vector<Rgb> palette = std::vector<Rgb>(256);
  const Rgb* colour_at(int x, int y) const {
    const int pen = pens[static_cast<std::size_t>(y * width + x)];
    return pen < 0 ? nullptr : &palette[static_cast<std::size_t>(pen)];
  }
};

SixelImage decode_sixel(const std::string& bytes) {
  SixelImage image;
  std::size_t at = bytes.find("\x1bP");
  if (at == std::string::npos) return image;
  at = bytes.find('q', at) + 1;
  auto number = [&] {
    int value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) value = value * 10 + (bytes[at++] - '0');
    return value;
  };
  int pen = 0, x = 0, band = 0;
  while (at < bytes.size() && bytes[at] != '\x1b') {
    const char c = bytes[at++];
    if (c == '"') {
      number(), ++at, number(), ++at;
      image.width = number(), ++at;
      image.height = number();
      image.pens.assign(static_cast<std::size_t>(image.width * image.height), -1);
    } else if (c == '#') {
      pen = number();
      if (bytes[at] == ';') {
        ++at, number(), ++at;
        Rgb& colour = image.palette[static_cast<std::size_t>(pen)];
        colour.red = number(), ++at;
        colour.green = number(), ++at;
        colour.blue = number();
      }
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0, ++band;
    } else {
      int repeat = 1;
      char data = c;
      if (c == '!') repeat = number(), data = bytes[at++];
      for (int i = 0; i < repeat; ++i, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          const int y = band * 6 + bit;
          if (((data - '?') >> bit & 1) && x < image.width && y < image.height) {
            image.pens[static_cast<std::size_t>(y * image.width + x)] = pen;
          }
        }
      }
    }
  }
  return image;
}

/// Two hundred colour bands, none of them red, and the dot: a picture whose
/// colours compete for a sixel palette, as the map's do.
void draw_bands_with_dot(GraphicsScreen& screen, int dot_x, int dot_y) {
  for (int attribute = 16; attribute < 216; ++attribute) {
    const std::int32_t red = attribute % 64, green = 20 + attribute * 7 % 44, blue = 20 + attribute * 13 % 44;
    screen.set_palette(attribute, red + 256 * green + 65536 * blue);
  }
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.set_pixel(x, y, static_cast<std::uint8_t>(16 + (x + y) * 200 / 520));
  }
  screen.set_palette(255, 63);
  const auto centre_x = static_cast<std::int16_t>(dot_x + 2);
  const auto centre_y = static_cast<std::int16_t>(dot_y + 2);
  screen.draw_circle(centre_x, centre_y, 2, 255);
  screen.flood_fill(centre_x, centre_y, 255, 255);
}

struct SixelCase {
  int columns, rows, cell_width, cell_height;
  int dot_x, dot_y;
};

TEST(TerminalPictureSixel, DotIsPureRedAtItsPlaceAndNowhereElse) {
  const SixelCase cases[] = {
      {80, 43, 10, 20, 100, 50},
      {80, 43, 8, 16, 310, 190},
      // 40 x 32 pixels: a sampling every 8 columns and 6 rows steps over a
      // dot at 1..5 unless it is widened.
      {20, 12, 2, 4, 1, 1},
  };
  for (const SixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " cells of " << c.cell_width << " x "
                                    << c.cell_height << ", dot at " << c.dot_x << "," << c.dot_y);
    GraphicsScreen screen;
    draw_bands_with_dot(screen, c.dot_x, c.dot_y);
    TerminalPicture picture(PictureSettings{PictureProtocol::kSixel, PictureColours::k256, c.cell_width, c.cell_height});
    const SixelImage image = decode_sixel(picture.render(screen, c.columns, c.rows));
    ASSERT_GT(image.width, 0);
    const Rgb pure_red{100, 0, 0};
    const int centre_x = (c.dot_x + 2) * image.width / GraphicsScreen::kWidth;
    const int centre_y = (c.dot_y + 2) * image.height / GraphicsScreen::kHeight;
    const Rgb* at_dot = image.colour_at(centre_x, centre_y);
    ASSERT_NE(nullptr, at_dot);
    EXPECT_EQ(pure_red, *at_dot);
    int far_red = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const Rgb* colour = image.colour_at(x, y);
        const bool far = std::abs(x * GraphicsScreen::kWidth / image.width - (c.dot_x + 2)) > 12 ||
                         std::abs(y * GraphicsScreen::kHeight / image.height - (c.dot_y + 2)) > 12;
        if (far && colour != nullptr && is_red(Rgb{colour->red * 255 / 100, colour->green * 255 / 100, colour->blue * 255 / 100})) ++far_red;
      }
    }
    EXPECT_EQ(0, far_red);
  }
}

}  // namespace
}  // namespace kpg
