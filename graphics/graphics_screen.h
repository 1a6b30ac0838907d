// The 320 x 200 graphics screen with one byte a pixel and 256 colour
// registers, modelled in memory so that any host can show it.
//
// Pixels are 0-based: x counts columns 0..319 left to right, y rows 0..199
// top to bottom; the byte at offset 320 * y + x of the frame buffer is that
// pixel's attribute. Offsets 64000..65535 are held but never shown.
// Colour registers hold three 6-bit components (0..63).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.h"

#include "graphics/pc_colours.h"
#include "graphics/span_fill.h"

namespace kpg {

class Cp437Font;

class GraphicsScreen {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;
  static constexpr std::size_t kFrameBufferSize = 65536;
  static constexpr int kTextColumns = 40;
  static constexpr int kTextRows = 25;
  /// Room of the fill's queue of runs: enough for any 320 x 200 picture
  /// when the paint is the border, as the map's dot is filled: such a fill
  /// queues at most 2 + 160 runs a row in all (see span_fill.h).
  static constexpr std::size_t kDefaultFillQueueCapacity = 32768;

  /// `fill_queue_capacity` runs (at least 2) are set aside once, here.
  explicit GraphicsScreen(std::size_t fill_queue_capacity = kDefaultFillQueueCapacity);

  /// Entering the mode: every byte 0, the mode's default colour registers,
  /// foreground 15, text cursor at row 1, column 1.
  void reset();

  const std::array<std::uint8_t, kFrameBufferSize>& frame_buffer() const { return frame_buffer_; }
  std::uint8_t pixel(int x, int y) const { return frame_buffer_[static_cast<std::size_t>(y * kWidth + x)]; }
  void set_pixel(int x, int y, std::uint8_t attribute) { frame_buffer_[static_cast<std::size_t>(y * kWidth + x)] = attribute; ++generation_; }
  const std::array<Rgb6, 256>& registers() const { return registers_; }
  /// The mode's standard colour registers, as reset() loads them.
  static const std::array<Rgb6, 256>& default_registers();

  /// Colour register `attribute` (low 8 bits) takes red + 256 green + 65536
  /// blue; -1 changes nothing; a value with a bit outside the three 6-bit
  /// fields raises error 5.
  void set_palette(int attribute, std::int32_t colour_value, SourcePlace where = SourcePlace::here());
  /// The foreground attribute for text and default drawing: 0..255, else error 5.
  void set_color(int foreground, SourcePlace where = SourcePlace::here());
  int foreground() const { return foreground_; }

  /// Text in 8 x 8 cells on a grid of 40 x 25: glyph pixels in the
  /// foreground, the rest of the cell 0. Rows and columns 1-based. A
  /// character written in column 40 leaves the cursor at the pending-wrap
  /// column 41; the next character goes to column 1 of the next row. A line
  /// end (print_line, or the codes 10 and 13 in the text) goes to column 1
  /// of the next row; on row 25 it stays on row 25, as nothing scrolls.
  /// Every other code draws its glyph of the PC character set.
  void print_text(std::string_view text);
  void print_line(std::string_view text);
  int text_row() const { return text_row_; }
  int text_column() const { return text_column_; }
  /// Row 1..25, column 1..41 (41 the pending-wrap column), else error 5.
  void move_text_cursor(int row, int column);
  /// A cell of the text grid as printing left it.
  struct PrintedCell {
    bool held = false;  ///< print_text drew here, and nothing has drawn over it since
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;  ///< the foreground it was drawn in
    friend bool operator==(const PrintedCell&, const PrintedCell&) = default;
  };
  using PrintedText = std::array<PrintedCell, kTextColumns * kTextRows>;
  /// The text grid, row by row from the top: the characters print_text
  /// drew (with a font or without) whose 8 x 8 pixels are still as it left
  /// them. Any drawing that changes a cell's pixels (a picture, a fill, a
  /// pixel, reset) takes the cell out. For hosts that show text better as
  /// text than as its pixels; the pixels stay the truth.
  PrintedText printed_text() const;
  /// Whether every pixel outside the held cells of printed_text() is
  /// attribute 0: the screen shows nothing but its printed text.
  bool only_printed_text() const;

  /// The glyphs of text: by default the system's 8-line console font,
  /// looked for once per run on first use; nullptr draws no text at all
  /// (the cursor still moves). The font must outlive this screen.
  void set_font(const Cp437Font* font);

  /// The colour registers' own protocol: an index write starts a register,
  /// three data writes (low 6 bits kept) set red, green, blue; after blue the
  /// register changes at once and the index moves on, 255 wrapping to 0.
  void dac_write_index(std::uint8_t index);
  void dac_write_data(std::uint8_t value);

  /// Loads a saved memory image (7-byte header: mark, segment, offset,
  /// length; then the data) into the frame buffer. The errors of
  /// open_read_only when it cannot be opened (53 missing, 76 no such
  /// folder), 70/75 when a read fails, 54 when shorter than its header or
  /// than the header's length (bytes read before that stay drawn); a header
  /// whose segment is not the frame buffer's (A000h) or whose offset +
  /// length passes 65536 is refused with 54 before anything is drawn. The
  /// file is closed on every path.
  void load_picture(const std::filesystem::path& folder, std::string_view name,
                    SourcePlace where = SourcePlace::here());

  /// Circle outline, aspect 213/256 on vertical offsets, midpoint walk.
  /// attribute -1 is the foreground. Errors 5 (negative radius, attribute
  /// below -1) and 6 (radius rounds above 32767).
  void draw_circle(std::int16_t x, std::int16_t y, float radius, std::int16_t attribute,
                   SourcePlace where = SourcePlace::here());
  /// 4-connected span fill stopped by `border` and the screen's edge; -1
  /// paint is the foreground, -1 border the paint, other values their low 8
  /// bits. A start off the screen or on the border paints nothing. Error 7
  /// when the queue of runs is full (what was painted stays painted).
  void flood_fill(std::int16_t x, std::int16_t y, std::int16_t paint, std::int16_t border,
                  SourcePlace where = SourcePlace::here());

  /// Goes up with every change a host would have to show.
  std::uint64_t generation() const { return generation_; }

 private:
  std::array<std::uint8_t, kFrameBufferSize> frame_buffer_{};
  std::array<Rgb6, 256> registers_{};
  std::uint8_t write_index_ = 0;
  int component_count_ = 0;
  std::uint8_t pending_[2] = {0, 0};
  int foreground_ = 15;
  int text_row_ = 1;
  int text_column_ = 1;
  FillQueue fill_queue_;
  const Cp437Font* font_ = nullptr;
  bool font_chosen_ = false;
  std::uint64_t generation_ = 0;
  /// What print_text drew, with a digest of each cell's pixels as it left
  /// them: a cell whose pixels no longer match has been drawn over.
  PrintedText printed_{};
  std::array<std::uint64_t, kTextColumns * kTextRows> printed_digest_{};

  std::uint64_t cell_digest(int row, int column) const;
  void line_end();
  void draw_glyph(std::uint8_t code);
  void draw_font_glyph(std::uint8_t code);
};

}  // namespace kpg
