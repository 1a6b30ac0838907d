/*
 * Holds the screen's pixels, colour registers and text cursor in memory and changes them on
 * request. Text goes from print_text through draw_glyph, which notes the character and colour of
 * the cell, to draw_font_glyph, which writes its pixels. A digest taken after the drawing later
 * lets printed_text tell whether the cell still looks as printed. Changes to pixels or registers
 * raise generation_, so a host can compare that number instead of the picture.
 */
#include "graphics/graphics_screen.h"

#include <algorithm>
#include <optional>

#include "base/error.h"
#include "graphics/cp437_font.h"

namespace kpg {
namespace {

// flood_fill passes span_fill a bare pointer without dimensions, so both sides must agree on the
// picture's size.
static_assert(GraphicsScreen::kWidth == kFillWidth && GraphicsScreen::kHeight == kFillHeight);
static_assert(GraphicsScreen::kTextColumns * 8 == GraphicsScreen::kWidth &&
              GraphicsScreen::kTextRows * 8 == GraphicsScreen::kHeight);

constexpr int kCell = 8;
// The low 6 bits of each of three bytes, so 0x40 in any byte falls outside the mask.
constexpr std::int32_t kColourFields = 0x3F3F3F;

// The compiled-in 8-line glyphs, unpacked the first time any screen prints.
const Cp437Font* system_font() {
  static const std::optional<Cp437Font> font = Cp437Font::load(kCell);
  return font ? &*font : nullptr;
}

}  // namespace

GraphicsScreen::GraphicsScreen(std::size_t fill_queue_capacity) : fill_queue_(fill_queue_capacity) { reset(); }

// The chosen font stays, and generation_ counts on rather than restarting, so a host sees the
// cleared screen as a change.
void GraphicsScreen::reset() {
  frame_buffer_.fill(0);
  registers_ = default_registers();
  write_index_ = 0;
  component_count_ = 0;
  pending_[0] = pending_[1] = 0;
  foreground_ = 15;
  text_row_ = 1;
  text_column_ = 1;
  printed_.fill({});
  ++generation_;
}

void GraphicsScreen::set_palette(int attribute, std::int32_t colour_value, SourcePlace where) {
  raised_at(where, [&] {
    // This test must come before the mask test: -1 has every bit set and would raise the error.
    if (colour_value == -1) return;
    if ((colour_value & ~kColourFields) != 0) raise_error(kIllegalFunctionCall);
    // Red sits in the lowest byte: 0x00103F gives red 63, green 16, blue 0.
    registers_[static_cast<std::size_t>(attribute & 0xFF)] = {static_cast<std::uint8_t>(colour_value & 0x3F),
                                                              static_cast<std::uint8_t>((colour_value >> 8) & 0x3F),
                                                              static_cast<std::uint8_t>((colour_value >> 16) & 0x3F)};
    ++generation_;
  });
}

void GraphicsScreen::set_color(int foreground, SourcePlace where) {
  raised_at(where, [&] {
    if (foreground < 0 || foreground > 255) raise_error(kIllegalFunctionCall);
    foreground_ = foreground;
  });
}

void GraphicsScreen::dac_write_index(std::uint8_t index) {
  write_index_ = index;
  // Components of an unfinished triple are dropped, so the next data byte is red again.
  component_count_ = 0;
}

void GraphicsScreen::dac_write_data(std::uint8_t value) {
  const std::uint8_t component = value & 0x3F;
  if (component_count_ < 2) {
    // Red and green wait here until blue arrives, so a half-written colour never reaches the
    // registers.
    pending_[component_count_++] = component;
    return;
  }
  registers_[write_index_] = {pending_[0], pending_[1], component};
  ++write_index_;  // 255 wraps to 0
  component_count_ = 0;
  ++generation_;
}

void GraphicsScreen::set_font(const Cp437Font* font) {
  font_ = font;
  font_chosen_ = true;
}

void GraphicsScreen::move_text_cursor(int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns + 1) raise_error(kIllegalFunctionCall);
  text_row_ = row;
  text_column_ = column;
}

void GraphicsScreen::line_end() {
  text_column_ = 1;
  if (text_row_ < kTextRows) ++text_row_;
}

std::uint64_t GraphicsScreen::cell_digest(int row, int column) const {
  // FNV-1a over the cell's 64 pixels: a drawing that leaves a cell with the
  // same digest but other pixels is not a case worth a full copy.
  std::uint64_t digest = 0xcbf29ce484222325;
  for (int y = 0; y < kCell; ++y) {
    // Row 2, column 3 starts at offset 8 * 320 + 16 = 2576.
    const std::uint8_t* pixel = &frame_buffer_[static_cast<std::size_t>((kCell * (row - 1) + y) * kWidth + kCell * (column - 1))];
    for (int x = 0; x < kCell; ++x) digest = (digest ^ pixel[x]) * 0x100000001b3;
  }
  return digest;
}

GraphicsScreen::PrintedText GraphicsScreen::printed_text() const {
  // The check works on a copy and leaves printed_ alone, so a cell whose pixels are later restored
  // counts as held again.
  PrintedText text = printed_;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const int row = static_cast<int>(at) / kTextColumns + 1;
    const int column = static_cast<int>(at) % kTextColumns + 1;
    if (text[at].held && cell_digest(row, column) != printed_digest_[at]) text[at] = {};
  }
  return text;
}

bool GraphicsScreen::only_printed_text() const {
  const PrintedText text = printed_text();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (frame_buffer_[static_cast<std::size_t>(y * kWidth + x)] != 0 &&
          !text[static_cast<std::size_t>((y / kCell) * kTextColumns + x / kCell)].held)
        return false;
  return true;
}

void GraphicsScreen::draw_glyph(std::uint8_t code) {
  // font_chosen_ tells a font never set from one set to nullptr, which must not be replaced by the
  // default.
  if (!font_chosen_) set_font(system_font());
  const std::size_t at = static_cast<std::size_t>((text_row_ - 1) * kTextColumns + (text_column_ - 1));
  printed_[at] = {true, code, static_cast<std::uint8_t>(foreground_)};
  ++generation_;
  if (font_ != nullptr) draw_font_glyph(code);
  // Taken after the drawing and before print_text moves the cursor; without a font it covers the
  // pixels already there.
  printed_digest_[at] = cell_digest(text_row_, text_column_);
}

void GraphicsScreen::draw_font_glyph(std::uint8_t code) {
  const int left = kCell * (text_column_ - 1);
  const int top = kCell * (text_row_ - 1);
  // A taller font shows only its top 8 rows; a shorter one is filled up with blank rows.
  const int rows = std::min(font_->height(), kCell);
  const auto ink = static_cast<std::uint8_t>(foreground_);
  for (int y = 0; y < kCell; ++y) {
    const std::uint8_t bits = y < rows ? font_->row_bits(code, y) : 0;
    std::uint8_t* pixel = &frame_buffer_[static_cast<std::size_t>((top + y) * kWidth + left)];
    for (int x = 0; x < kCell; ++x) pixel[x] = (bits & (0x80 >> x)) ? ink : 0;
  }
}

void GraphicsScreen::print_text(std::string_view text) {
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\n' || code == '\r') {
      line_end();
      continue;
    }
    // The wrap waits for the next character, so print_line with 40 characters moves down one row,
    // not two.
    if (text_column_ > kTextColumns) line_end();
    draw_glyph(code);
    ++text_column_;
  }
}

void GraphicsScreen::print_line(std::string_view text) {
  print_text(text);
  line_end();
}

void GraphicsScreen::flood_fill(std::int16_t x, std::int16_t y, std::int16_t paint, std::int16_t border, SourcePlace where) {
  raised_at(where, [&] {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    // Other values keep their low byte, so 300 paints with 44. A border of -1 follows the paint
    // already resolved here, foreground included.
    const auto paint_attribute = static_cast<std::uint8_t>(paint == -1 ? foreground_ : paint & 0xFF);
    const auto border_attribute = border == -1 ? paint_attribute : static_cast<std::uint8_t>(border & 0xFF);
    FillResult result;
    try {
      result = span_fill(frame_buffer_.data(), x, y, paint_attribute, border_attribute, fill_queue_);
    } catch (const ProgramError&) {
      ++generation_;  // what was painted before the queue ran out stays shown
      throw;
    }
    if (result.changed) ++generation_;
  });
}

}  // namespace kpg
