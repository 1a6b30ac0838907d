// Feeds arbitrary bytes to the field reader as a data file and reads text
// and numeric fields by turns. Raised program errors are expected; a crash,
// a hang, a sanitizer report or a broken invariant below is a fault.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "tests/fuzz/memory_file.h"
#include "datafile/field_reader.h"

namespace {

constexpr int kMaxFields = 1000;

// Reads one field; returns the error number raised, or 0.
int read_field(kpg::FieldReader& reader, bool as_text) {
  try {
    if (as_text) {
      // NULs never reach a text.
      if (reader.read_text_field().find('\0') != std::string::npos) std::abort();
    } else {
      reader.read_int_field();
    }
  } catch (const kpg::ProgramError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kpg::FieldReader reader;
  reader.adopt_input(kpg::UniqueFd(kpg::fuzzing::memory_file(data, size, "field_reader_fuzz")));
  for (int field = 0; field < kMaxFields; ++field) {
    const int error = read_field(reader, field % 2 == 0);
    if (error == 0 || error == kpg::kOverflow || error == kpg::kTypeMismatch) continue;  // the field is used up
    if (error != kpg::kInputPastEndOfFile) std::abort();  // an in-memory file never refuses a read
    // The end stays the end, for either kind of field.
    if (read_field(reader, field % 2 != 0) != kpg::kInputPastEndOfFile) std::abort();
    break;
  }
  reader.close_all_files();
  if (reader.is_open()) std::abort();
  return 0;
}
