// The picture encoders that need libraries of their own, each a module
// loaded the first time a picture in its protocol is drawn: the symbols
// drawn by libchafa (symbols.so), sixel through libsixel (sixel.so) and the
// PNG file of iTerm2's protocol through libpng (png.so). Kitty's protocol
// needs only zlib, which the program has, and symbols can be drawn without
// libchafa (block_symbols.h), so a picture is always drawn: a module that
// cannot be loaded sends it down to the next way the terminal can show it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
/// fails.
using ImageEntry = void(const IndexedImage& image, std::string& out);

inline constexpr std::string_view kSymbolsModule = "symbols";
inline constexpr const char* kSymbolsModuleEntry = "kpg_symbols_module_draw";
inline constexpr std::string_view kSixelModule = "sixel";
inline constexpr const char* kSixelModuleEntry = "kpg_sixel_module_encode";
inline constexpr std::string_view kPngModule = "png";
inline constexpr const char* kPngModuleEntry = "kpg_png_module_encode";

/// The encoders of one folder of modules, each looked for once, when first
/// asked for.
class PictureModules {
 public:
  explicit PictureModules(std::filesystem::path folder) : folder_(std::move(folder)) {}

  /// Null when the module cannot be loaded.
  SymbolsEntry* symbols();
  ImageEntry* sixel();
  ImageEntry* png();

  /// One line for each module that could not be loaded, in the order tried.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  struct Slot {
    bool tried = false;
    void* entry = nullptr;
  };
  void* find(Slot& slot, std::string_view name, const char* entry_name);

  std::filesystem::path folder_;
  Slot symbols_;
  Slot sixel_;
  Slot png_;
  std::vector<std::string> failures_;
};

}  // namespace kpg
