// The program's own failures: numbered errors with fixed texts.
//
// An operation that fails raises a ProgramError and does not return. The
// error travels either to the one trap the title sets around its display
// check, or to the fatal error report, which ends the run with a
// ProgramEnd. Host failures (a
// terminal that cannot be set up, a missing audio device) are not
// ProgramErrors: they are the host's business.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace kpg {

/// Error numbers the program can meet.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kTypeMismatch = 13,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kInputPastEndOfFile = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// The fixed text of an error number ("Illegal function call" for 5);
/// "Unprintable error" for a number without one.
std::string_view error_text(int number);

/// Where an error was raised: the source file and line of the failing
/// call. (The compiler builtins behind it exist in every g++ and clang,
/// unlike std::source_location.)
struct SourcePlace {
  static constexpr SourcePlace here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
  const char* file;
  unsigned line;
};

/// A numbered error, carrying where it was raised so that the fatal report
/// can name the failing call.
class ProgramError : public std::exception {
 public:
  ProgramError(int number, SourcePlace where);

  int number() const { return number_; }
  std::string_view text() const { return error_text(number_); }
  const SourcePlace& where() const { return where_; }
  /// The place of the failure as "SSSS:OOOO", four upper-case hexadecimal
  /// digits, a colon and four more: a hash of the source file and its line.
  std::string address() const;
  const char* what() const noexcept override;

 private:
  int number_;
  SourcePlace where_;
};

/// Raises error `number` at the caller's place.
[[noreturn]] void raise_error(int number, SourcePlace where = SourcePlace::here());

/// Runs `body`; an error it raises is raised again as if at `where`. The
/// operations the application calls take the place of that call, so the
/// fatal report names the failing call, not the check inside. Memory that
/// runs out inside (a field longer than what is left, say) is error 7,
/// "Out of memory", at that call too.
template <class Body>
decltype(auto) raised_at(SourcePlace where, Body&& body) {
  try {
    return body();
  } catch (const ProgramError& error) {
    throw ProgramError(error.number(), where);
  } catch (const std::bad_alloc&) {
    throw ProgramError(kOutOfMemory, where);
  }
}

/// Ends the run: thrown by end_program, by the fatal report and by a host
/// that is told to stop. The fatal report catches it only to keep its line
/// when a signal ends its wait, and run_program to hand it to main, which
/// restores the display on the way out. `message` is written to standard
/// error once the display is restored (empty for a normal end).
struct ProgramEnd {
  int status = 0;
  std::string message;
  /// The number of the error the fatal report told; 0 for any other end.
  int error = 0;
};

}  // namespace kpg
