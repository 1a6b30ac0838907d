// The sequences in what a terminal sends.
//
// A terminal writes keys and its answers to queries into one stream:
// characters, and sequences that start with ESC. This is the one scanner
// of those sequences. The key decoder and the reader of the start-up
// answers both take their sequences from it, so both cut the stream at the
// same places; and since a sequence is told from its own bytes alone,
// never from what happens to follow it, the cuts are the same however the
// stream arrives in pieces.
//
// The forms: CSI (ESC [, then parameter bytes 0x30-0x3F, intermediate
// bytes 0x20-0x2F and one final byte 0x40-0x7E), SS3 (ESC O, the same
// shape), the Linux console's function keys (ESC [ [ and one character),
// and the strings DCS, APC and OSC (ESC P, ESC _, ESC ]) up to ST (ESC \)
// or BEL. rxvt ends Shift with an editing key in '$' (ESC [ 2 $), which
// is an intermediate byte in the standard: in a CSI sequence without a
// private marker '$' is taken as the final byte, after a marker (the mode
// report ESC [ ? 1 ; 2 $ y) as an intermediate. No answer to the start-up
// queries has '$' without a marker.
#pragma once

#include <cstddef>
#include <string_view>

namespace kpg {

/// One sequence from its ESC.
struct ControlSequence {
  /// '[' CSI, 'O' SS3, 'P' DCS, '_' APC, ']' OSC.
  char introducer = 0;
  /// The private marker (<, =, > or ?) that opens the parameters, '[' for
  /// the Linux console's ESC [ [ form, or 0.
  char marker = 0;
  /// CSI and SS3: the parameter bytes after the marker. Strings: the text
  /// between the introducer and the terminator.
  std::string_view parameters;
  std::string_view intermediates;
  /// The final byte (0 for strings).
  char final = 0;
  /// Bytes from the ESC through the final byte or the terminator.
  std::size_t length = 0;

  /// No marker, no intermediate, and parameters of digits, ';' and ':'
  /// only: the form every key takes.
  bool plain() const;
};

enum class Scanned {
  kSequence,    ///< a whole sequence
  kIncomplete,  ///< the bytes end inside it: the rest may be on its way
  kMalformed,   ///< a byte that cannot be part of it ends it early
  kNone,        ///< ESC and a character that starts no sequence (Alt with it)
};

struct ScanResult {
  Scanned what = Scanned::kNone;
  /// kSequence: the sequence. kMalformed: its `length` is the bytes up to
  /// the one that broke it, which is not taken (it may be the next ESC).
  ControlSequence sequence;
};

/// Scans the sequence that starts with the ESC at `bytes[at]`. Strings
/// are recognised only in the forms terminals answer in (ESC P and > or a
/// digit, ESC _ G, ESC ] and a digit); ESC P, ESC _ and ESC ] with anything
/// else are Alt with that character. A CSI or SS3 sequence longer than 64
/// bytes is malformed there, so that noise cannot hold back the keys after
/// it; a string ends at its terminator or at the next ESC.
ScanResult scan_sequence(std::string_view bytes, std::size_t at);

/// The numbers of a CSI or SS3 sequence's parameters: separated by ';',
/// each one's first ':' sub-parameter counting; at most 7 digits are read.
class Parameters {
 public:
  explicit Parameters(std::string_view text) : text_(text) {}
  /// How many there are: "" none, "1" one, "1;" and ";5" two.
  int count() const;
  /// Parameter `index` (0-based); `otherwise` when it is absent or empty.
  int at(int index, int otherwise) const;

 private:
  std::string_view text_;
};

}  // namespace kpg
