// Where the parks that come with the guide are, for the hint after a
// "File not found" when the guide was started in a folder without them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kpg {

/// The folder of the bundled data files, found from the running program's
/// own place: PREFIX/share/parkguide next to an installed PREFIX/bin, or the
/// data/ folder of the source tree for a program built in a folder of that
/// tree (build/, build-test/, ...). When neither holds the park file, the
/// folder the build installs into.
std::filesystem::path bundled_parks_folder();

/// The line to write after the report line, naming the bundled parks and a
/// command that starts the guide on them from the current folder
/// (`invoked_as` is the program as it was started, argv[0]), when the guide
/// ended on "File not found" (`report_error`, the number the fatal report told)
/// without a folder on the command line and the current folder holds no
/// park file; empty otherwise.
std::string missing_parks_hint(bool folder_given, int report_error, std::string_view invoked_as);

}  // namespace kpg
