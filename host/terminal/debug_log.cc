/*
 * Appends timestamped lines to a file, with raw terminal bytes made printable first. bytes()
 * passes its escaped text to line(), which does the writing, and a null file_ turns both into
 * no-ops.
 */
#include "host/terminal/debug_log.h"

namespace kpg {

DebugLog::DebugLog(const char* path) {
  if (path != nullptr && *path != '\0') file_ = std::fopen(path, "a");
}

DebugLog::~DebugLog() {
  if (file_) std::fclose(file_);
}

void DebugLog::line(std::string_view text) {
  if (!file_) return;
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened_);
  std::fprintf(file_, "%10.3f %.*s\n", elapsed.count(), static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

void DebugLog::bytes(std::string_view what, std::string_view bytes) {
  // Tested here as well as in line(), so that a log that is off builds no strings.
  if (!file_) return;
  line(std::string(what) + " " + std::to_string(bytes.size()) + ": " + escaped(bytes));
}

std::string DebugLog::escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    auto code = static_cast<unsigned char>(c);
    if (code == 0x1b) {
      out += "\\e";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\\') {
      // Doubled, so a typed backslash and e cannot be mistaken for ESC.
      out += "\\\\";
    } else if (code < 0x20 || code >= 0x7f) {
      out += "\\x";
      // High nibble first: 0x9b becomes \x9b.
      out += kHex[code >> 4];
      out += kHex[code & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kpg
