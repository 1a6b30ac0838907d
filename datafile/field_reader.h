// Channel 1: a data file read front to back as one sequence of comma- or
// line-separated fields, each taken as a text or as a 16-bit number.
//
// The file is read in blocks of 512 bytes. A refill that delivers nothing,
// or a Ctrl-Z (1Ah), ends the file; the Ctrl-Z stays unread, so nothing after
// it is ever seen. The last character read can be given back once, which is
// how a character that ends one field can start the next: the look-back
// carries over between fields, nothing else does.
//
// Line ends: CR LF, a lone CR, a lone LF and LF CR each end a field as one
// line end (both characters of a pair are taken). Inside double quotes CR
// and LF are kept as text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/unique_fd.h"

namespace kpg {

class FieldReader {
 public:
  static constexpr std::size_t kBlockSize = 512;
  static constexpr std::size_t kFieldBufferSize = 255;

  /// Files are opened relative to `folder`. Channel 1 starts closed.
  explicit FieldReader(std::filesystem::path folder = ".");
  /// Closes channel 1 when it is open.
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  /// Opens `name` (relative to the folder) on channel 1, at its start. Raises
  /// 52 for an empty name, 55 when channel 1 is already open, otherwise the
  /// errors of open_read_only.
  void open_input(std::string_view name, SourcePlace where = SourcePlace::here());

  /// Takes over `descriptor`, already open for reading, as channel 1, so that
  /// tests and the fuzzer can read in-memory files. Raises 55 when channel 1
  /// is already open (the descriptor is then closed).
  void adopt_input(UniqueFd descriptor);

  /// The next field as a text. Quoted: everything up to the closing quote
  /// (or the end of the file), line ends included, NULs dropped. Unquoted:
  /// up to a comma, a line end or the end of the file, without its leading
  /// blanks and tabs and its trailing blanks. Raises 62 when only blanks are
  /// left, 52 when channel 1 is closed, 70 or 75 when a read fails (which
  /// closes the channel).
  std::string read_text_field(SourcePlace where = SourcePlace::here());

  /// The next field, up to a blank, comma, line end or the end of the file,
  /// converted by parse_number; what follows the number inside the field is
  /// ignored, and a field without digits is 0. Raises 6 and 13 from the
  /// conversion, and the errors of read_text_field.
  std::int16_t read_int_field(SourcePlace where = SourcePlace::here());

  /// Closes channel 1 and drops what is buffered; a closed channel stays as
  /// it is.
  void close_all_files();

  bool is_open() const { return static_cast<bool>(descriptor_); }

 private:
  void open(std::string_view name);
  std::string text_field();
  std::int16_t int_field();
  static constexpr int kEnd = -1;

  /// The next byte (0..255), or kEnd in the end-of-file state.
  int read_char();
  /// Makes the character just returned by read_char the next one again.
  /// Nothing happens after kEnd, which stays the end.
  void give_back();
  /// After a CR or a LF that ended a field: takes its partner (LF after CR,
  /// CR after LF) when it comes next, so the pair is one line end.
  void take_line_end_partner(int line_end);
  /// After a blank or a closing quote: skips blanks, then takes a comma or a
  /// line end, or gives back whatever else comes.
  void skip_to_separator();
  int skip_blanks();
  void refill();
  void reset_buffer();
  void require_open() const;

  /// Collects a field's characters in the field buffer, which is emptied
  /// into `text` whenever it is full and by flush at the end of the field.
  void append(std::string& text, char c);
  void flush(std::string& text);
  /// An unquoted field from its first character `c` into `text`: up to a
  /// comma, a line end (taken with its partner) or the end of the file, NULs
  /// dropped; with `blank_ends` (a number) also up to a blank, after which
  /// the separator is skipped.
  void scan_unquoted(int c, std::string& text, bool blank_ends);

  std::filesystem::path folder_;
  UniqueFd descriptor_;
  std::array<char, kBlockSize> block_{};
  std::size_t block_count_ = 0;
  std::size_t block_position_ = 0;
  bool at_end_ = false;
  bool can_give_back_ = false;
  std::array<char, kFieldBufferSize> field_{};
  std::size_t field_count_ = 0;
};

}  // namespace kpg
