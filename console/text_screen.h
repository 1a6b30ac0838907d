// Text pages and the rules of printing on them.
//
// Storage apart from view: the screen holds every page of the current
// size; which page receives output (active) and which is shown (visible)
// are two separate numbers. Rows and columns are 1-based. A cursor's
// column runs to columns + 1: the pending-wrap position reached after a
// character went into the last column; the line end waits for the next
// character. The text window (rows 1 to rows - 1) is what scrolls; the
// bottom row lies outside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "console/display_view.h"

namespace kpg {

struct TextCursor {
  int row = 1;
  int column = 1;
  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

class TextPage {
 public:
  static constexpr int kMaxRows = 43;
  static constexpr int kMaxColumns = 80;

  TextCell& cell(int row, int column) { return cells_[index(row, column)]; }
  const TextCell& cell(int row, int column) const { return cells_[index(row, column)]; }
  TextCursor cursor;
  /// What the page shows, as the screen drawn on it told; a clear forgets it.
  ScreenRole role;

  /// Blanks in `attribute` over rows first..last, all columns.
  void clear_rows(int first, int last, int columns, std::uint8_t attribute);
  /// Rows first+1..last move up one; row last becomes blanks in `attribute`.
  void scroll_up(int first, int last, int columns, std::uint8_t attribute);
  std::span<const TextCell> rows_view(int rows, int columns) const {
    return {cells_.data(), static_cast<std::size_t>(rows * columns)};
  }

 private:
  std::size_t index(int row, int column) const;
  // Stored with the current width as the row stride, so the visible page is
  // one contiguous span for the host.
  std::array<TextCell, kMaxRows * kMaxColumns> cells_{};
  int stride_ = kMaxColumns;
  friend class TextScreen;
};

class TextScreen {
 public:
  TextScreen();

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int page_count() const { return static_cast<int>(pages_.size()); }
  int active_page() const { return active_; }
  int visible_page() const { return visible_; }
  const TextPage& page(int n) const { return pages_[static_cast<std::size_t>(n)]; }
  TextPage& page(int n) { return pages_[static_cast<std::size_t>(n)]; }
  TextPage& active() { return pages_[static_cast<std::size_t>(active_)]; }
  const TextPage& active() const { return pages_[static_cast<std::size_t>(active_)]; }
  const TextPage& visible() const { return pages_[static_cast<std::size_t>(visible_)]; }

  /// A new size: all pages blank in 07h, every cursor home, pages 0/0.
  void reset(int columns, int rows);
  /// Pages per size: 8 at 25 rows, 4 at 43.
  static int pages_for(int rows) { return rows > 25 ? 4 : 8; }
  void select_pages(int active, int visible);

  std::uint8_t attribute() const { return attribute_; }
  void set_attribute(std::uint8_t attribute) { attribute_ = attribute; }

  /// Every cell of the active page blank in the current attribute; cursor home.
  void clear();
  /// Prints with the fit rule and the control codes; `bell` rings for code 7.
  void print_text(std::string_view text, const std::function<void()>& bell);
  /// Prints without the fit rule (the line editor's echo and its prompt).
  void put_text(std::string_view text, const std::function<void()>& bell);
  void line_end();
  /// The row the next character would go to.
  int cursor_row() const;

  /// Changes whenever any cell or cursor changes.
  std::uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

 private:
  void put_character(std::uint8_t c, const std::function<void()>& bell);
  void write_cell(std::uint8_t c);
  void scroll_window();

  std::vector<TextPage> pages_;
  int columns_ = 80;
  int rows_ = 25;
  int active_ = 0;
  int visible_ = 0;
  std::uint8_t attribute_ = 0x07;
  std::uint64_t generation_ = 0;
};

}  // namespace kpg
