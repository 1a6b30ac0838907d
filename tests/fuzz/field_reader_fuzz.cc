// Feeds arbitrary bytes to the field reader as a data file and reads text
// and numeric fields by turns. Raised program errors are expected; a crash,
// a hang, a sanitizer report or a broken invariant below is a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/error.h"
#include "datafile/field_reader.h"

namespace {

constexpr int kMaxFields = 1000;

// An in-memory file keeps the fuzzer fast; the reader reads it through the
// same read calls as a file on disk.
int memory_file(const std::uint8_t* data, std::size_t size) {
  const int descriptor = ::memfd_create("field_reader_fuzz", MFD_CLOEXEC);
  if (descriptor < 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(descriptor, data + written, size - written);
    if (count <= 0) std::abort();
    written += static_cast<std::size_t>(count);
  }
  if (::lseek(descriptor, 0, SEEK_SET) != 0) std::abort();
  return descriptor;
}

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
  reader.adopt_input(memory_file(data, size));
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
