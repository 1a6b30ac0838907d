/*
 * Maps error numbers to fixed texts, and the place an error was raised to a short address.
 */
#include "base/error.h"

#include <cstdio>

namespace kpg {

std::string_view error_text(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kSubscriptOutOfRange: return "Subscript out of range";
    case kTypeMismatch: return "Type mismatch";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kBadFileMode: return "Bad file mode";
    case kFileAlreadyOpen: return "File already open";
    case kInputPastEndOfFile: return "Input past end of file";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

ProgramError::ProgramError(int number, SourcePlace where) : number_(number), where_(where) {}

std::string ProgramError::address() const {
  // The "segment" names the source file and the "offset" its line, so the
  // same failing call always reports the same address.
  std::string_view file = where_.file;
  // Only the name after the last slash is hashed, so the build's directory does not change the
  // address.
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  // 32-bit FNV-1a; the cast keeps bytes above 7F from being sign-extended into the hash.
  std::uint32_t hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFFu),
                where_.line & 0xFFFFu);
  return text;
}

// The pointer is null-terminated only because error_text returns whole string literals.
const char* ProgramError::what() const noexcept { return error_text(number_).data(); }

void raise_error(int number, SourcePlace where) { throw ProgramError(number, where); }

}  // namespace kpg
