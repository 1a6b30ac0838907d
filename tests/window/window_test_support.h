// What the window tests share: the console fonts, SDL's offscreen video
// driver for windows that need no display, a tone player that records, and
// reading back what a cell shows.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/cp437_font.h"
#include "host/audio/tone_player.h"
#include "host/pixels/screen_renderer.h"
#include "host/window/window_host.h"

namespace kpg::testing {

/// The fonts the window draws with, loaded once.
inline const Cp437Font& glyphs(int height) {
  static const std::optional<Cp437Font> sixteen = Cp437Font::load(16);
  static const std::optional<Cp437Font> eight = Cp437Font::load(8);
  const std::optional<Cp437Font>& font = height == 16 ? sixteen : eight;
  if (!font) throw std::runtime_error("no glyphs of " + std::to_string(height) + " lines");
  return *font;
}

/// Tones as they were asked for.
class RecordingTones : public TonePlayer {
 public:
  struct Tone {
    int frequency;
    Micros length;
  };
  explicit RecordingTones(std::vector<Tone>& log) : log_(log) {}
  void start(int frequency_hz, Micros length, Micros) override { log_.push_back({frequency_hz, length}); }
  void stop() override { log_.push_back({0, Micros(0)}); }
  bool has_device() const override { return false; }

 private:
  std::vector<Tone>& log_;
};

/// A window host on SDL's offscreen driver, `width` x `height` pixels, its
/// tones recorded in `tones`; on `clock` when given.
inline std::unique_ptr<WindowHost> offscreen_window(int width, int height, std::vector<RecordingTones::Tone>& tones,
                                                    std::function<Micros()> clock = {}) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowHost::Options options;
  options.width = width;
  options.height = height;
  options.tones = std::make_unique<RecordingTones>(tones);
  options.clock = std::move(clock);
  return std::make_unique<WindowHost>(std::move(options));
}

/// A text screen of blanks in `attribute`, cursor hidden.
inline ShownScreen blank_text(int columns, int rows, std::uint8_t attribute = 0x07) {
  ShownScreen screen;
  screen.columns = columns;
  screen.rows = rows;
  screen.cells.assign(static_cast<std::size_t>(columns * rows), TextCell{' ', attribute});
  screen.cursor.visible = false;
  return screen;
}

inline void put(ShownScreen& screen, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  screen.cells[static_cast<std::size_t>((row - 1) * screen.columns + column - 1)] = {character, attribute};
}

/// Checks that text cell (row, column) of `image` shows the font's glyph of
/// `character` dot for dot, in `ink` on `paper`; the ninth dot of a 9-dot
/// cell is paper except for the line-drawing codes, which repeat the eighth.
inline ::testing::AssertionResult shows_glyph(const ScreenImage& image, const TextGeometry& geometry, int row,
                                              int column, std::uint8_t character, Rgb8 ink, Rgb8 paper) {
  const Cp437Font& font = glyphs(geometry.cell_height);
  const int left = (column - 1) * geometry.cell_width(), top = (row - 1) * geometry.cell_height;
  for (int line = 0; line < geometry.cell_height; ++line) {
    const std::uint8_t bits = font.row_bits(character, line);
    for (int x = 0; x < geometry.cell_width(); ++x) {
      const int dot = x / geometry.dot_scale;
      bool set = dot < 8 ? ((bits >> (7 - dot)) & 1) != 0 : character >= 0xC0 && character <= 0xDF && (bits & 1);
      const Rgb8 wanted = set ? ink : paper;
      const Rgb8 got = image.rgb(left + x, top + line);
      if (got != wanted)
        return ::testing::AssertionFailure()
               << "cell (" << row << ", " << column << ") dot (" << x << ", " << line << ") of code "
               << int{character} << " is " << std::hex << pack_rgb(got) << ", wanted " << pack_rgb(wanted);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kpg::testing
