// A whole run of the guide on the headless host, over data files that a
// test writes into a folder of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/guide.h"
#include "host/headless/headless_host.h"
#include "tests/support/temp_folder.h"

namespace kpg::testing {

/// A park file's text: three CR LF lines a park, then the end marker.
std::string park_file(const std::vector<ParkRecord>& parks);
/// `count` parks named "Park 01", "Park 02", ... with the given services.
std::vector<ParkRecord> numbered_parks(int count, std::int16_t services = 0);

class Scenario {
 public:
  explicit Scenario(bool can_show_43_rows = true);
  ~Scenario();

  /// Writes a data file into the scenario's folder.
  void write(std::string_view name, std::string_view bytes) const;
  void write_parks(const std::vector<ParkRecord>& parks) const { write(kParkFile, park_file(parks)); }
  /// Copies the bundled map files (palette and picture) into the folder.
  void copy_bundled_map() const;

  /// Runs the program until it ends (or the script runs out of keys).
  ProgramEnd run();

  HeadlessHost host;
  const std::filesystem::path& folder() const { return folder_.path(); }
  /// The run's console, made by run() so the host can be set up first.
  Console& console() { return *console_; }

 private:
  TempFolder folder_;
  std::unique_ptr<Console> console_;
};

}  // namespace kpg::testing
