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

// A word as a shell takes it: in single quotes when it holds anything but
// the characters of plain file names.
std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_./+-,=:") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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

std::string missing_parks_hint(bool folder_given, int report_error, std::string_view invoked_as) {
  if (folder_given || report_error != kFileNotFound || holds_parks(".")) return {};
  const fs::path folder = bundled_parks_folder();
  // A command that works where the user stands: the program as they named
  // it (a name without a slash was found on PATH), and the folder below
  // the current one as a relative path.
  const std::string command = invoked_as.find('/') == std::string_view::npos ? "parkguide" : std::string(invoked_as);
  fs::path shown = folder;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (!error) {
    const fs::path below = folder.lexically_relative(here);
    if (!below.empty() && *below.begin() != "..") shown = below;
  }
  return "parkguide: no park file in this folder; the bundled parks are in " + folder.string() +
         " (try: " + shell_word(command) + " " + shell_word(shown.string()) + ")";
}

}  // namespace kpg
