/*
 * Pins how a data file is split into text and number fields, and what reading gives at the end of
 * the file and on errors. The table tests pass rows to check_cases, which has read_fields write
 * the bytes to a file, make the listed reads and return one string per read. Comparing whole
 * transcripts checks both each value and how much input it consumed, since a wrong stopping point
 * shows in the next entry. The channel tests keep one reader in a fixture and follow its open or
 * closed state through opening, closing, refusals and failed reads. A file must be opened or
 * adopted before a read, and a second open is refused until the first file is closed.
 */
#include "datafile/field_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

using namespace std::string_literals;
using Transcript = std::vector<std::string>;

// Reads `bytes` from a real file, one field per letter of `reads` ('T' a
// text, 'N' a number), and returns what each read gave: the text, the number
// in decimal, or "#" and the error number. Reading goes on after an error, so
// a case can show what a failing field consumed.
Transcript read_fields(const std::string& bytes, std::string_view reads) {
  // Declared before the reader, so it is destroyed after it.
  testing::TempFolder folder;
  folder.write("fields.dat", bytes);
  FieldReader reader(folder.path());
  reader.open_input("fields.dat");
  Transcript got;
  for (char kind : reads) {
    try {
      // Numbers become decimal strings, so the text "12" and the number 12 give the same entry;
      // the letter in `reads` alone tells them apart.
      got.push_back(kind == 'T' ? reader.read_text_field() : std::to_string(reader.read_int_field()));
    } catch (const ProgramError& error) {
      // Caught inside the loop, so a failing read still adds exactly one entry: "40000,7" read as
      // "NN" gives "#6" and then "7".
      got.push_back(std::string(1, '#').append(std::to_string(error.number())));
    }
  }
  return got;
}

// `expected` needs one entry per letter of `reads`, or the comparison fails on length alone.
// `bytes` is a std::string rather than a view of a literal so that it can hold NULs.
struct FieldCase {
  std::string_view label;
  std::string bytes;
  std::string_view reads;
  Transcript expected;
};

void check_cases(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.expected, read_fields(c.bytes, c.reads));
  }
}

// A closing "#62", the error for reading past the end, shows that the line end went with its field
// and left no empty one behind. After a closing quote, blanks and one comma or line end are
// consumed too, but another character is kept: "abc"x,def gives abc, x, def. Tabs are dropped only
// in front, and a quote counts as opening only when nothing but blanks precede it.
TEST(FieldReaderTest, TextFields) {
  check_cases({
      {"trailing blanks dropped", "Pine Lake   \r\n", "TT", {"Pine Lake", "#62"}},
      {"leading blanks dropped", "   Pine Lake\r\n", "T", {"Pine Lake"}},
      {"leading tabs dropped, trailing tabs kept", "\t \tPine\t \r\n", "T", {"Pine\t"}},
      {"quoted keeps its blanks", "\"  Pine Lake  \"\r\n", "TT", {"  Pine Lake  ", "#62"}},
      {"blanks before the quote skipped", "   \"a b\"\r\n", "T", {"a b"}},
      {"quoted keeps a comma", "\"Pine, Lake\",x\r\n", "TT", {"Pine, Lake", "x"}},
      {"unquoted ends at a comma", "Pine, Lake\r\n", "TT", {"Pine", "Lake"}},
      {"quote inside unquoted is ordinary", "ab\"cd\r\n", "T", {"ab\"cd"}},
      {"tab before a quote makes it unquoted", "\t\"a,b\"\r\n", "TT", {"\"a", "b\""}},
      {"quoted keeps line ends", "\"a\r\nb\nc\rd\"\r\ne", "TT", {"a\r\nb\nc\rd", "e"}},
      {"quoted runs to the end without a closing quote", "\"abc, def", "TT", {"abc, def", "#62"}},
      {"empty quoted text", "\"\",x", "TT", {"", "x"}},
      {"stray character after quotes starts the next field", "\"abc\"x,def\r\n", "TTT", {"abc", "x", "def"}},
      {"stray blanks then character after quotes", "\"abc\"  xy\r\n", "TT", {"abc", "xy"}},
      {"blanks then comma after quotes", "\"abc\"   ,def", "TT", {"abc", "def"}},
      {"CR LF after quotes", "\"abc\"\r\ndef", "TT", {"abc", "def"}},
      {"lone CR after quotes", "\"abc\"\rdef", "TT", {"abc", "def"}},
      {"lone LF after quotes", "\"abc\"\ndef", "TT", {"abc", "def"}},
      {"LF CR after quotes", "\"abc\"\n\rdef", "TT", {"abc", "def"}},
      {"empty fields between commas", ",,x", "TTT", {"", "", "x"}},
      {"blank-only field is empty", "a,   ,b", "TTT", {"a", "", "b"}},
      {"the end marker is an ordinary text", "Pine\r\n{{END}}\r\n", "TTT", {"Pine", "{{END}}", "#62"}},
  });
}

// The s suffix keeps the bytes after a NUL, where a plain literal would be cut at the first one.
// "1\0" and "2" are separate literals because \02 would be read as a single octal escape.
TEST(FieldReaderTest, NulCharactersAreDropped) {
  check_cases({
      {"unquoted", "P\0ine\r\nx"s, "TT", {"Pine", "x"}},
      {"quoted", "\"a\0b\"\r\n"s, "T", {"ab"}},
      {"numeric", "1\0" "2\r\n"s, "N", {"12"}},
      {"a NUL is a field of its own, not a blank", "\0"s, "TT", {"", "#62"}},
  });
}

// Two different characters, CR LF or LF CR, make one line end; two equal ones make two, with an
// empty field between. An empty line read as a number is 0, not an error.
TEST(FieldReaderTest, LineEnds) {
  check_cases({
      {"CR LF", "a\r\nb\r\n", "TTT", {"a", "b", "#62"}},
      {"lone CR", "a\rb", "TT", {"a", "b"}},
      {"lone LF ends a name", "Pine Lake\nCedar Bay\n", "TTT", {"Pine Lake", "Cedar Bay", "#62"}},
      {"LF CR is one line end", "a\n\rb", "TTT", {"a", "b", "#62"}},
      {"CR CR is two line ends", "a\r\rb", "TTT", {"a", "", "b"}},
      {"LF LF leaves an empty line", "a\n\nb", "TTT", {"a", "", "b"}},
      {"empty CR LF line is an empty field", "a\r\n\r\nb\r\n", "TTTT", {"a", "", "b", "#62"}},
      {"numbers on CR LF lines", "3\r\n2048\r\n", "NNN", {"3", "2048", "#62"}},
      {"numbers on LF lines stay apart", "3\n2048\n", "NNN", {"3", "2048", "#62"}},
      {"numbers on LF CR lines", "3\n\r2048\n\r", "NNN", {"3", "2048", "#62"}},
      {"empty LF line is 0", "1\n\n2", "NNN", {"1", "0", "2"}},
      {"park record with LF line ends", "Pine Lake\n1,2049\n120,45\n{{END}}\n", "TNNNNTT",
       {"Pine Lake", "1", "2049", "120", "45", "{{END}}", "#62"}},
      {"park record with CR LF line ends", "Pine Lake\r\n1,2049\r\n120,45\r\n{{END}}\r\n", "TNNNNTT",
       {"Pine Lake", "1", "2049", "120", "45", "{{END}}", "#62"}},
  });
}

// Halves round to the even neighbour: 1.5 and 2.5 both give 2, 3.5 gives 4. Hexadecimal wraps to a
// signed 16-bit value, so &HFFFF is -1, and a bare & means octal: &17 is 15. Text after the digits
// is ignored, unlike at the number entry, where 12a asks again. In "3 x,4" the blank ends the 3, x
// is a field of its own worth 0, and 4 follows.
TEST(FieldReaderTest, NumericFields) {
  check_cases({
      {"comma", "3,2048\r\n", "NNN", {"3", "2048", "#62"}},
      {"blank", "3 2048\r\n", "NNN", {"3", "2048", "#62"}},
      {"blanks around a comma", "3  ,  2048", "NN", {"3", "2048"}},
      {"blank then CR LF", "3  \r\n2048", "NN", {"3", "2048"}},
      {"blank then LF", "3 \n2048", "NN", {"3", "2048"}},
      {"blank then stray character", "3 x,4", "NNN", {"3", "0", "4"}},
      {"a blank ends a number that a keyboard would join", "1 2", "NN", {"1", "2"}},
      {"a tab does not end a number", "1\t2,5", "NN", {"12", "5"}},
      {"a quote is ordinary", "\"5\",6", "NN", {"0", "6"}},
      {"every form",
       "1.5\r\n2.5\r\n3.5\r\n-3\r\n1E2\r\n1D2\r\n&H10\r\n&O17\r\n&17\r\n12abc\r\nabc\r\n\r\n&HFFFF\r\n",
       "NNNNNNNNNNNNNN", {"2", "2", "4", "-3", "100", "100", "16", "15", "15", "12", "0", "0", "-1", "#62"}},
      {"overflow consumes its field", "40000,7", "NN", {"#6", "7"}},
      {"type mismatch consumes its field", "1.5%,7", "NN", {"#13", "7"}},
      {"text and numbers mixed on one line", "Pine,3,x", "TNT", {"Pine", "3", "x"}},
  });
}

// Ctrl-Z ends the file wherever it stands: the field in progress is returned and what follows is
// not read. Blanks alone before the end are no field, though between commas they are an empty one.
// "\x1A" is split from the letters after it because a hex escape would swallow a following b, c or
// a.
TEST(FieldReaderTest, EndOfFile) {
  check_cases({
      {"empty file, text", "", "T", {"#62"}},
      {"empty file, number", "", "N", {"#62"}},
      {"last field without a line end", "a,b", "TTT", {"a", "b", "#62"}},
      {"last number without a line end", "1,2", "NNN", {"1", "2", "#62"}},
      {"only blanks left", "a\r\n   ", "TT", {"a", "#62"}},
      {"only blanks left before a number", "1\r\n   ", "NN", {"1", "#62"}},
      {"comma as the last character", "a,", "TT", {"a", "#62"}},
      {"one more empty line is one more field", "a\r\n\r\n", "TTT", {"a", "", "#62"}},
      {"end stays the end", "a", "TTT", {"a", "#62", "#62"}},
      {"Ctrl-Z after a line end", "a\r\n\x1A" "b\r\n", "TT", {"a", "#62"}},
      {"Ctrl-Z inside a text", "ab\x1A" "cd", "TT", {"ab", "#62"}},
      {"Ctrl-Z inside a number", "12\x1A" "34", "NN", {"12", "#62"}},
      {"Ctrl-Z inside quotes", "\"ab\x1A" "cd\"", "TT", {"ab", "#62"}},
      {"Ctrl-Z first", "\x1A" "abc", "T", {"#62"}},
  });
}

// Letters in a pattern that does not repeat within a block, so a lost,
// doubled or misplaced piece of a long field shows.
std::string patterned_text(std::size_t length) {
  std::string text;
  // 7 shares no factor with 26, so each 26 letters are all different, and i / 26 shifts every
  // further run by one: index 0 is a, index 26 is b. The whole pattern repeats only after 676
  // letters.
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (i * 7 + i / 26) % 26));
  return text;
}

// The 255-character field buffer and the 512-byte block are both internal:
// fields of any length must come out whole.
TEST(FieldReaderTest, LongFieldsComeOutWhole) {
  // Lengths just below, at and above 255 and 512, then some spanning several blocks. They must be
  // at least 2, because length - 2 below is unsigned.
  for (std::size_t length : {254u, 255u, 256u, 510u, 511u, 512u, 513u, 1024u, 1500u}) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    const std::string plain = patterned_text(length);
    const std::string quoted = std::string(1, 'Q').append(patterned_text(length - 1));
    const std::string number = std::string(length - 2, '0') + "42";  // cut short it reads as 0
    // The short 5 and the final "#62" show that no rest of a long field was left over as an extra
    // one.
    EXPECT_EQ((Transcript{plain, quoted, "42", "5", "#62"}),
              read_fields(plain + "\r\n\"" + quoted + "\"," + number + ",5\r\n", "TTNNT"));
  }
}

// Every character of a short file once on each side of the 512-byte block
// boundary: the result must not depend on where the block ends, also when a
// CR LF pair, a given-back character or the Ctrl-Z falls across it.
TEST(FieldReaderTest, BlockBoundaryChangesNothing) {
  const std::string content = "\"q,r\"x,Cedar Bay   \r\n12 34\n\r&H1F\r\n\"z\"\n\rlast\x1A" "never read\r\n";
  const Transcript expected = {"q,r", "x", "Cedar Bay", "12", "34", "31", "z", "last", "#62"};
  // The content is 56 bytes, so padding runs from 452 to 514. At 452 the content ends at offset
  // 510, before the boundary; at 510 it starts exactly on it; at 511 the padding's own CR LF is
  // split. Longer content must stay within 508 bytes, or the unsigned start value wraps and the
  // loop never runs.
  for (std::size_t padding = 512 - content.size() - 4; padding <= 514; ++padding) {
    SCOPED_TRACE(::testing::Message() << "padding " << padding);
    Transcript got = read_fields(std::string(padding, 'p') + "\r\n" + content, "TTTTNNNTTT");
    // One entry more than expected, for the padding field; it is checked apart because its length
    // changes each round.
    ASSERT_EQ(expected.size() + 1, got.size());
    EXPECT_EQ(std::string(padding, 'p'), got.front());
    EXPECT_EQ(expected, Transcript(got.begin() + 1, got.end()));
  }
}

class FieldReaderChannelTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  // Built from folder_.path(), so it must stay declared after folder_.
  FieldReader reader_{folder_.path()};
};

TEST_F(FieldReaderChannelTest, SecondOpenIsRefusedAndLeavesTheFirstFile) {
  folder_.write("a.dat", "one,two\r\n");
  folder_.write("b.dat", "other\r\n");
  reader_.open_input("a.dat");
  EXPECT_EQ("one", reader_.read_text_field());
  try {
    reader_.open_input("b.dat");
    ADD_FAILURE() << "second open accepted";
  } catch (const ProgramError& error) {
    EXPECT_EQ(kFileAlreadyOpen, error.number());
  }
  // The refused open must also keep the reading position: a restarted file would give "one" again.
  EXPECT_EQ("two", reader_.read_text_field());
}

TEST_F(FieldReaderChannelTest, EmptyNameIsBadFileName) {
  try {
    reader_.open_input("");
    ADD_FAILURE() << "empty name accepted";
  } catch (const ProgramError& error) {
    EXPECT_EQ(kBadFileNameOrNumber, error.number());
  }
  // A channel left marked open here would make the next open fail as already open.
  EXPECT_FALSE(reader_.is_open());
}

TEST_F(FieldReaderChannelTest, ReopeningStartsAtTheBeginning) {
  folder_.write("a.dat", "one,two\r\n");
  reader_.open_input("a.dat");
  EXPECT_EQ("one", reader_.read_text_field());
  reader_.close_all_files();
  EXPECT_FALSE(reader_.is_open());
  reader_.close_all_files();  // closing a closed channel changes nothing
  reader_.open_input("a.dat");
  // The first read had already buffered the whole short file, so getting "one" and not "two" shows
  // that closing or reopening discards the buffer.
  EXPECT_EQ("one", reader_.read_text_field());
}

TEST_F(FieldReaderChannelTest, ReadingAClosedChannelIsBadFileNumber) {
  try {
    reader_.read_text_field();
    ADD_FAILURE() << "read from a closed channel";
  } catch (const ProgramError& error) {
    EXPECT_EQ(kBadFileNameOrNumber, error.number());
  }
}

// A descriptor that cannot be read stands for the host refusing a read.
struct ReadFailureCase {
  std::string_view label;
  // Returns a descriptor the caller then owns, or a negative value on failure. A second descriptor
  // that must outlive the read goes into keep_open, which is otherwise left untouched.
  int (*make_descriptor)(int& keep_open);
  int error;
};

int write_only_file(int&) { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }

// An empty pipe in non-blocking mode refuses the read with EAGAIN, the same
// refusal a lock gives.
int empty_nonblocking_pipe(int& write_end) {
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  // With the write end closed, the read would report end of file instead of EAGAIN, so the caller
  // holds it until the read is done.
  write_end = ends[1];
  return ends[0];
}

// Both cases use the same reader, so the second also shows that a channel closed by a failure can
// take a new descriptor.
TEST_F(FieldReaderChannelTest, ReadFailureClosesTheChannel) {
  const ReadFailureCase cases[] = {
      {"access error", write_only_file, kPathFileAccessError},
      {"lock refusal", empty_nonblocking_pipe, kPermissionDenied},
  };
  for (const ReadFailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    int keep_open = -1;
    int descriptor = c.make_descriptor(keep_open);
    ASSERT_GE(descriptor, 0);
    // The descriptor's ownership passes on here, so the test closes only keep_open itself.
    reader_.adopt_input(UniqueFd(descriptor));
    try {
      reader_.read_int_field();
      ADD_FAILURE() << "read succeeded";
    } catch (const ProgramError& error) {
      EXPECT_EQ(c.error, error.number());
    }
    EXPECT_FALSE(reader_.is_open());
    if (keep_open >= 0) ::close(keep_open);
  }
}

}  // namespace
}  // namespace kpg
