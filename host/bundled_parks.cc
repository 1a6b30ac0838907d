#include "host/bundled_parks.h"

#include <array>
#include <system_error>

#include "app/guide.h"
#include "base/error.h"

namespace kpg {
namespace {

namespace fs = std::filesystem;

bool holds_parks(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / kParkFile, error);
}

}  // namespace

fs::path bundled_parks_folder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Relative to the program's folder, so that an installed tree can be
    // moved (or staged in a package) and still find its data.
    const std::array<fs::path, 2> candidates{program.parent_path() / KPG_DATA_FROM_BINDIR,
                                             program.parent_path() / ".." / "data"};
    for (const fs::path& folder : candidates)
      if (holds_parks(folder)) return fs::weakly_canonical(folder, error);
  }
  return KPG_INSTALLED_DATA_DIR;
}

std::string missing_parks_hint(bool folder_given, const std::string& report_line) {
  if (folder_given || !report_line.starts_with(error_text(kFileNotFound)) || holds_parks(".")) return {};
  const std::string folder = bundled_parks_folder().string();
  return "parkguide: no park file in this folder; the bundled parks are in " + folder +
         " (try: parkguide " + folder + ")";
}

}  // namespace kpg
