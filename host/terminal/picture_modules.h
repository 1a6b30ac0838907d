// The picture encoders that need libraries of their own, each a module
// loaded the first time a picture in its protocol is drawn: the symbols
// drawn by libchafa (symbols.so), sixel through libsixel (sixel.so) and the
// PNG file of iTerm2's protocol through libpng (png.so). Kitty's protocol
// needs only zlib, which the program has, and symbols can be drawn without
// libchafa (block_symbols.h), so a picture is always drawn: a module that
// cannot be loaded sends it down to the next way the terminal can show it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/modules/module.h"
#include "host/terminal/indexed_image.h"
#include "host/terminal/terminal_picture.h"

namespace kpg {

/// Appends to `out` the picture as symbols in `box` (each row placed by
/// itself with CSI row;column H), every cell holding a pixel of one of the
/// small features solid in its colour. Throws std::runtime_error when the
/// library fails.
using SymbolsEntry = void(const IndexedImage& image, const std::vector<SmallFeature>& features, const CellBox& box,
                          const PictureSettings& settings, std::string& out);
/// Appends to `out` the picture at its own size as a sixel image (its DCS
/// sequence), or as a PNG file. Throws std::runtime_error when the library
/// fails. These are the modules' entries (module_export.h).
using ImageEntry = void(const IndexedImage& image, std::string& out);

inline constexpr ModuleKind<SymbolsEntry> kSymbolsModule{"symbols"};
inline constexpr ModuleKind<ImageEntry> kSixelModule{"sixel"};
inline constexpr ModuleKind<ImageEntry> kPngModule{"png"};

/// The encoders of one folder of modules, each looked for once, when first
/// asked for, and given up for the run once it fails.
class PictureModules {
 public:
  /// `report` (may be empty) gets one line for each module that cannot be
  /// loaded or fails at drawing, when it does.
  explicit PictureModules(ModuleFolder folder, std::function<void(std::string_view)> report = {});
  explicit PictureModules(const std::filesystem::path& folder) : PictureModules(ModuleFolder{folder, {}}) {}
  PictureModules(const PictureModules&) = delete;
  PictureModules& operator=(const PictureModules&) = delete;

  /// Null when the module cannot be used.
  SymbolsEntry* symbols() { return symbols_.get(); }
  ImageEntry* sixel() { return sixel_.get(); }
  ImageEntry* png() { return png_.get(); }

  /// Draws with the module's entry, into `out` only when it succeeds:
  /// false when the module cannot be used or fails (an exception, an
  /// encoder's error), which then is kept and reported, and the module is
  /// not called again.
  bool draw_symbols(const IndexedImage& image, const std::vector<SmallFeature>& features, const CellBox& box,
                    const PictureSettings& settings, std::string& out);
  bool encode_sixel(const IndexedImage& image, std::string& out) { return encode(sixel_, image, out); }
  bool encode_png(const IndexedImage& image, std::string& out) { return encode(png_, image, out); }

  /// One line for each module that could not be loaded or failed, in the
  /// order it happened.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::function<void(std::string_view)> reporter(std::function<void(std::string_view)> report);
  bool encode(Module<ImageEntry>& module, const IndexedImage& image, std::string& out);

  std::vector<std::string> failures_;
  Module<SymbolsEntry> symbols_;
  Module<ImageEntry> sixel_;
  Module<ImageEntry> png_;
};

}  // namespace kpg
