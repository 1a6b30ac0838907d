// The graphics screen shown on a terminal: the 320 x 200 frame buffer,
// coloured through its registers, as the bytes of the best picture the
// terminal can show.
//
// Where the terminal speaks a pixel protocol the picture goes out as an
// image in its own colours: sixel (scaled here, nearest-neighbour), kitty's
// or iTerm2's (sent at 320 x 200 and scaled by the terminal). Elsewhere
// libchafa draws it as symbols (block elements, or ASCII on a terminal
// without UTF-8) in the colours the terminal has. The encoders that need a
// library of their own are modules (picture_modules.h): where one cannot be
// loaded the picture goes as symbols, drawn without libchafa where that is
// the one missing (block_symbols.h). The picture keeps the 4:3
// shape of the monitor it was made for and is centred in the cells it is
// given; small features of their own colour (a marker dot) are kept in
// sight at every size. Cells are 0-based here; the bytes move the cursor
// with 1-based CSI row;column H.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/modules/module.h"
#include "host/terminal/terminal_description.h"

namespace kpg {

class GraphicsScreen;
class PictureModules;

/// From most colours to fewest; kNone is the terminal's own two.
enum class PictureColours { kTrueColour, k256, k16, k8, kNone };

/// How pictures are sent to one terminal.
struct PictureSettings {
  PictureProtocol protocol = PictureProtocol::kSymbols;
  PictureColours colours = PictureColours::k256;
  /// One cell's size in pixels; 0 when the terminal does not tell.
  int cell_width = 0;
  int cell_height = 0;
  /// Symbols from Unicode's block elements; false: ASCII only.
  bool utf8 = true;
  friend bool operator==(const PictureSettings&, const PictureSettings&) = default;
};

/// A rectangle of character cells, 0-based.
struct CellBox {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const CellBox&, const CellBox&) = default;
};

/// The largest box of whole cells inside `columns` x `rows` (each at least
/// 1) that shows a 4:3 picture in its shape, centred (an odd cell left over
/// goes to the right or the bottom). Cells of unknown size (0) are taken as
/// twice as tall as wide.
CellBox fit_picture(int columns, int rows, int cell_width, int cell_height);

/// How pictures go to the terminal `terminal` describes: its protocol, the
/// colours it shows (24-bit only where it takes them and has 256 or more;
/// else its count), its character set and its cell size.
PictureSettings picture_settings(const TerminalDescription& terminal);

class TerminalPicture {
 public:
  /// Settings for the terminal described, the encoders' modules from
  /// `modules` (shared with the host, which keeps them over the pictures it
  /// makes, so that each is tried once).
  TerminalPicture(const TerminalDescription& terminal, std::shared_ptr<PictureModules> modules);
  /// Fixed settings, for tests, benchmarks and a host that knows better;
  /// the modules from `folder`.
  explicit TerminalPicture(const PictureSettings& settings, const std::filesystem::path& folder = module_folder().path);
  TerminalPicture(const PictureSettings& settings, std::shared_ptr<PictureModules> modules);
  ~TerminalPicture();
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  /// The bytes to write to the terminal to show the picture in the top-left
  /// `columns` x `rows` cells, cursor movements included. Only the cells of
  /// fit_picture are written (sixel and iTerm2 keep the bottom row free, as
  /// the cursor lands below their image and must not scroll the screen).
  /// A screen holding nothing but printed text goes out as that text, over
  /// the same box, and never as an image. The same screen and settings
  /// give the same bytes.
  std::string render(const GraphicsScreen& screen, int columns, int rows);

  /// Bytes that remove an image the terminal keeps above its text (kitty's
  /// images), to be written before the text is drawn again; empty for the
  /// other protocols, whose pictures text simply overwrites.
  std::string_view clear_sequence() const;

  const PictureSettings& settings() const { return settings_; }
  /// The protocol pictures go in: the settings' own, or symbols where its
  /// encoder's module cannot be loaded (looked for at the first call) or
  /// has failed at drawing.
  PictureProtocol protocol();
  /// Why the modules tried could not be loaded or failed, a line for each.
  const std::vector<std::string>& module_failures() const;

 private:
  PictureSettings settings_;
  std::shared_ptr<PictureModules> modules_;
};

}  // namespace kpg
