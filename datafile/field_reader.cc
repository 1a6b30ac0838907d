/*
 * Cuts a byte stream into fields in layers: refill loads a block, read_char hands out single bytes
 * with one step of look-back, and the field methods collect bytes up to a separator and take that
 * separator too, so the next call starts on the following field. Public reads wrap private ones in
 * raised_at to pass on the caller's place. The block, its position and the two flags are shared
 * state, reset together when a descriptor is taken or dropped.
 */
#include "datafile/field_reader.h"

#include <utility>

#include "base/error.h"
#include "datafile/number_syntax.h"
#include "datafile/open_file.h"

namespace kpg {
namespace {

constexpr int kCtrlZ = 0x1A;

}  // namespace

FieldReader::FieldReader(std::filesystem::path folder) : folder_(std::move(folder)) {}

FieldReader::~FieldReader() { close_all_files(); }

void FieldReader::open_input(std::string_view name, SourcePlace where) {
  raised_at(where, [&] { open(name); });
}

void FieldReader::open(std::string_view name) {
  if (name.empty()) raise_error(kBadFileNameOrNumber);
  if (is_open()) raise_error(kFileAlreadyOpen);
  descriptor_ = open_read_only(folder_, name);
  reset_buffer();
}

void FieldReader::adopt_input(UniqueFd descriptor) {
  if (is_open()) raise_error(kFileAlreadyOpen);
  descriptor_ = std::move(descriptor);
  reset_buffer();
}

void FieldReader::close_all_files() {
  if (!is_open()) return;
  descriptor_.reset();
  reset_buffer();
}

void FieldReader::reset_buffer() {
  // Equal count and position make the first read_char call refill.
  block_count_ = 0;
  block_position_ = 0;
  at_end_ = false;
  can_give_back_ = false;
}

void FieldReader::require_open() const {
  if (!is_open()) raise_error(kBadFileNameOrNumber);
}

void FieldReader::refill() {
  std::size_t count;
  try {
    count = read_file(descriptor_.get(), block_.data(), block_.size());
  } catch (const ProgramError&) {
    // A channel that failed is closed before the error travels on.
    close_all_files();
    throw;
  }
  block_count_ = count;
  block_position_ = 0;
  // Only a read of zero bytes ends the file here; a short block is used up and then refilled.
  if (count == 0) at_end_ = true;
}

int FieldReader::read_char() {
  can_give_back_ = false;
  if (!at_end_ && block_position_ == block_count_) refill();
  if (at_end_) return kEnd;
  // Without the unsigned cast a byte 0xFF could become -1 and pass for kEnd.
  const int c = static_cast<unsigned char>(block_[block_position_]);
  if (c == kCtrlZ) {
    // Left in place: every later read meets the end here again.
    at_end_ = true;
    return kEnd;
  }
  ++block_position_;
  can_give_back_ = true;
  return c;
}

void FieldReader::give_back() {
  // The character came from the block as it is now, so stepping back is
  // always inside it, also right after a refill.
  if (can_give_back_) --block_position_;
  can_give_back_ = false;
}

int FieldReader::skip_blanks() {
  int c = read_char();
  while (c == ' ') c = read_char();
  return c;
}

void FieldReader::take_line_end_partner(int line_end) {
  const int partner = line_end == '\r' ? '\n' : '\r';
  // For A, CR, CR, B the second CR is no partner and goes back, so the next text field is empty.
  if (read_char() != partner) give_back();
}

void FieldReader::skip_to_separator() {
  // In "12 ,5" the blank ends the number and the comma is taken here; left unread, it would make
  // the next field an empty one.
  const int c = skip_blanks();
  if (c == ',' || c == kEnd) return;
  if (c == '\r' || c == '\n') {
    take_line_end_partner(c);
    return;
  }
  give_back();
}

void FieldReader::append(std::string& text, char c) {
  // Testing before storing keeps the index in range: in a 300-character field the 256th character
  // moves the first 255 to text, and flush adds the other 45.
  if (field_count_ == field_.size()) {
    text.append(field_.data(), field_count_);
    field_count_ = 0;
  }
  field_[field_count_++] = c;
}

void FieldReader::flush(std::string& text) {
  text.append(field_.data(), field_count_);
  field_count_ = 0;
}

void FieldReader::scan_unquoted(int c, std::string& text, bool blank_ends) {
  for (;; c = read_char()) {
    if (c == kEnd || c == ',') break;
    if (blank_ends && c == ' ') {
      skip_to_separator();
      break;
    }
    if (c == '\r' || c == '\n') {
      take_line_end_partner(c);
      break;
    }
    if (c != 0) append(text, static_cast<char>(c));
  }
  flush(text);
}

std::string FieldReader::read_text_field(SourcePlace where) {
  return raised_at(where, [&] { return text_field(); });
}

std::string FieldReader::text_field() {
  require_open();
  int c = skip_blanks();
  if (c == kEnd) raise_error(kInputPastEndOfFile);
  std::string text;
  field_count_ = 0;

  if (c == '"') {
    for (c = read_char(); c != kEnd && c != '"'; c = read_char()) {
      if (c != 0) append(text, static_cast<char>(c));
    }
    flush(text);
    if (c == '"') skip_to_separator();
    return text;
  }

  scan_unquoted(c, text, /*blank_ends=*/false);
  // Trimmed in place: the returned text is the only allocation.
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // The tail goes before the head, while first is still a valid index; a trailing tab is kept.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
  return text;
}

std::int16_t FieldReader::read_int_field(SourcePlace where) {
  return raised_at(where, [&] { return int_field(); });
}

std::int16_t FieldReader::int_field() {
  require_open();
  int c = skip_blanks();
  if (c == kEnd) raise_error(kInputPastEndOfFile);
  std::string text;
  field_count_ = 0;
  // A tab stays in the field: the number syntax skips it.
  scan_unquoted(c, text, /*blank_ends=*/true);
  // The field and its separator are already taken, so a conversion error leaves the reader at the
  // next field.
  return parse_number(text).value;
}

}  // namespace kpg
