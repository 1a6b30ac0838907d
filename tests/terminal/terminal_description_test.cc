// The terminal's answers to the start-up queries and the description made
// from them, terminfo and the environment.
#include "host/terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/startup_probe.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminal_picture.h"

namespace kpg {
namespace {

// ---- The answers ----

struct AnswerCase {
  // Two rows are picked out by this exact text in the loop below, so it is more than a label.
  // Renaming "everything, a byte at a time" leaves that row with no pieces at all, and renaming
  // "keys after the attributes are not looked at" silently drops its extra check.
  const char* name;
  /// What the terminal sends, in the pieces it arrives in.
  std::vector<std::string> pieces;
  /// Whether the wait is over after the last piece (the device attributes
  /// came, or the time ran out).
  bool complete;
  // Compared as a whole, so a field the row leaves at its default must stay at its default. An
  // answer taken for the wrong one fails the row just as a missed one does.
  TerminalAnswers expected;
  /// Bytes that are no answer, for the key decoder.
  std::string other;
};

// The least that a terminal which sent its device attributes leaves behind. The class is the first
// number of that answer, 62 in ESC [ ? 62 c, and `sixel` stands for a 4 among the numbers after
// it.
TerminalAnswers answered(bool sixel = false, int terminal_class = 62) {
  TerminalAnswers answers;
  answers.device_attributes = true;
  answers.terminal_class = terminal_class;
  answers.sixel = sixel;
  return answers;
}

// Each row is run through read_answers the way a caller with a growing buffer uses it: append a
// piece, read, and drop as many bytes from the front as the call says it has dealt with.
TEST(ReadAnswers, EachAnswerTakenAndNothingElse) {
  TerminalAnswers kitty = answered();
  kitty.kitty_graphics = true;
  kitty.kitty_keyboard = true;
  kitty.version = "kitty(0.26.5)";
  // Size answers give the height before the width: 6;21;10 is a cell 10 wide and 21 high, and
  // 4;525;800 an area 800 wide and 525 high. Unequal numbers make a swap show.
  kitty.cell_width = 10;
  kitty.cell_height = 21;
  kitty.area_width = 800;
  kitty.area_height = 525;
  // Device attributes stay false here: the size came but they never did, and the end of the wait
  // must not make it look as if they had.
  TerminalAnswers sized;
  sized.cell_width = 9;
  sized.cell_height = 18;
  TerminalAnswers keyboard_only;
  keyboard_only.kitty_keyboard = true;
  const TerminalAnswers nothing;
  // The same as a plain answered(): a reply to the graphics query that says anything but OK is
  // taken, so that it does not become keys, but sets nothing.
  const TerminalAnswers failed_graphics = answered();
  // The 2 comes from "2 q" in the terminal's reply. The rows with 9, and with a reply that carries
  // no shape, expect the field untouched instead.
  TerminalAnswers steady_block = answered();
  steady_block.cursor_style = 2;
  // The two differ only in string_end, which keeps how the terminal itself ended its colour
  // answer, BEL or ESC backslash.
  TerminalAnswers colour_bel = answered(), colour_st = answered();
  colour_bel.cursor_colour = colour_st.cursor_colour = "rgb:0000/0000/0000";
  colour_bel.string_end = "\a";
  colour_st.string_end = "\x1b\\";
  // The device attributes stand last because reading stops at them; an answer placed after them
  // would stay unread in the buffer.
  const std::string kitty_answers =
      "\x1b_Gi=31;OK\x1b\\" "\x1b[?0u" "\x1bP>|kitty(0.26.5)\x1b\\" "\x1b[6;21;10t" "\x1b[4;525;800t" "\x1b[?62;c";
  // The same bytes can appear with both values of `complete`. ESC [ ? 5 with more to come is held,
  // so `other` is empty; once the wait is over nothing can finish it, and the four bytes go to the
  // keys.
  const AnswerCase cases[] = {
      {"silent", {}, true, nothing, ""},
      {"attributes only", {"\x1b[?1;2c"}, true, answered(false, 1), ""},
      {"sixel among the attributes", {"\x1b[?63;1;2;4;6;9;15;16;22;28c"}, true, answered(true, 63), ""},
      {"attribute 4 only as a number, not a digit", {"\x1b[?64;14;44c"}, true, answered(false, 64), ""},
      {"everything", {kitty_answers}, true, kitty, ""},
      {"everything, a byte at a time", {}, true, kitty, ""},
      {"part: no attributes, the wait ran out", {"\x1b[6;18;9t"}, true, sized, ""},
      {"graphics refused", {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c"}, true, failed_graphics, ""},
      {"keys typed before the answers", {"ab\x1b[A", "\x1b[?62c"}, true, answered(), "ab\x1b[A"},
      {"keys after the attributes are not looked at", {"\x1b[?62cxy"}, true, answered(), ""},
      {"a late answer cut short", {"\x1b[?5"}, false, nothing, ""},
      {"cut short when the wait ran out", {"\x1b[?5"}, true, nothing, "\x1b[?5"},
      {"an unfinished string answer", {"\x1b_Gi=31;O"}, false, nothing, ""},
      {"garbage", {"\x1b[\x01zz\x1b]11;rgb:0/0/0\a", "\x1b[?u"}, true, keyboard_only, "\x1b[\x01zz"},
      {"Esc typed alone", {"\x1b"}, true, nothing, "\x1b"},
      {"the cursor's shape", {"\x1bP1$r2 q\x1b\\\x1b[?62c"}, true, steady_block, ""},
      {"no shape told", {"\x1bP0$r\x1b\\\x1b[?62c"}, true, answered(), ""},
      {"a shape out of range", {"\x1bP1$r9 q\x1b\\\x1b[?62c"}, true, answered(), ""},
      {"the cursor's colour, ended by BEL", {"\x1b]12;rgb:0000/0000/0000\a\x1b[?62c"}, true, colour_bel, ""},
      {"the cursor's colour, ended by ST", {"\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[?62c"}, true, colour_st, ""},
  };
  for (const AnswerCase& c : cases) {
    std::vector<std::string> pieces = c.pieces;
    // The table leaves this row's pieces empty and they are made here, one string for each byte of
    // kitty_answers. The outcome must equal that of the row which gets them in one piece.
    if (std::string(c.name) == "everything, a byte at a time")
      for (char byte : kitty_answers) pieces.emplace_back(1, byte);
    TerminalAnswers answers;
    std::string other;
    std::string pending;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // Whatever the last call did not consume is still at the front, so an answer cut between two
      // pieces is whole again before it is read.
      pending += pieces[i];
      const bool last = i + 1 == pieces.size();
      // Only the last piece may say that the wait is over. Said earlier, it would end the
      // byte-at-a-time row at its first ESC, which would go to `other` as a key, as in the row
      // "Esc typed alone".
      pending.erase(0, read_answers(pending, last && c.complete, answers, other));
    }
    EXPECT_EQ(c.expected, answers) << c.name;
    EXPECT_EQ(c.other, other) << c.name;
    // Bytes behind the attributes are neither answers nor handed over as keys: they stay in the
    // buffer for the caller, which the two comparisons above would not show.
    if (std::string(c.name) == "keys after the attributes are not looked at") {
      EXPECT_EQ("xy", pending);
    }
  }
}

// What each emulator answered, recorded from it (xterm 379, urxvt 9.30,
// mlterm 3.9.3, kitty 0.26.5, Konsole 22.12.3, tmux 3.3a and GNU screen 4.9.0
// in xterm, alacritty 0.11.0, VTE 0.70.6 as GNOME Terminal, Xfce Terminal and
// LXTerminal have it, zutty 0.14, st 0.9; the Linux console's device
// attributes from its sources), with the user's cursor set to a green
// underline where the row says so, and what the guide then asks and changes. The first round holds only what every one
// of them parses; the second goes to those whose answers tell one that
// parses it; the cursor's shape and colour change only where they were
// told, and go back as told, each OSC ended as the terminal ended its own.
TEST(StartupQueries, EachEmulatorIsAskedOnlyWhatItsAnswersSayItParses) {
  // One terminal's whole start-up: its environment, what it replies in each round, and the
  // description that must come out. Rows with asked_again false leave `second` empty, as it is
  // never fed.
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::string first;   ///< its answers to the first round
    bool asked_again;
    bool graphics_asked;
    std::string second;  ///< to the second round
    std::string shape_after;   ///< what puts its cursor's shape back (empty: never changed)
    std::string colour;        ///< its cursor's colour as told (empty: never changed)
    // Taken from the colour answer alone. In the mlterm row the shape's reply also ends with ESC
    // backslash, yet this stays empty because no colour was told.
    std::string string_end;
    PictureProtocol graphics;
    // Rows that leave it out expect false. The same XTerm(379) name gives true in a bare xterm and
    // false with TMUX set, so the name by itself does not decide it.
    bool keypad_apart = false;  ///< asked to send the keypad apart from the main row
  };
  // Shared because the terminal sends its attributes at the end of both rounds. There is no 4 in
  // this list, so the xterm rows expect symbols; mlterm's list below has one and its row expects
  // sixel.
  const std::string xterm_attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const std::string mlterm_attributes = "\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
  // urxvt and tmux send the same attributes, 1;2, but only tmux also gives a name, and only it is
  // asked again. Konsole reports a 4 and also accepts the graphics query: the kitty protocol wins
  // over sixel.
  const Case cases[] = {
      {"xterm", {"TERM=xterm-256color"}, "\x1bP>|XTerm(379)\x1b\\" + xterm_attributes, true, false,
       "\x1bP1$r2 q\x1b\\" "\x1b]12;rgb:0000/0000/0000\x1b\\" + xterm_attributes, "\x1b[2 q", "rgb:0000/0000/0000",
       "\x1b\\", PictureProtocol::kSymbols, true},
      {"xterm ending its answer with BEL", {"TERM=xterm-256color"}, "\x1bP>|XTerm(379)\x1b\\" + xterm_attributes, true,
       false, "\x1b]12;rgb:0000/0000/0000\a" + xterm_attributes, "", "rgb:0000/0000/0000", "\a",
       PictureProtocol::kSymbols, true},
      {"xterm's answers through a multiplexer (not recorded: tmux answers as itself)", {"TERM=tmux-256color", "TMUX=sock,1,0"},
       "\x1bP>|XTerm(379)\x1b\\" + xterm_attributes, true, false, xterm_attributes, "", "", "",
       PictureProtocol::kSymbols, false},
      {"urxvt", {"TERM=rxvt-unicode-256color"}, "\x1b[4;316;496t\x1b[?1;2c", false, false, "", "", "", "",
       PictureProtocol::kSymbols},
      {"mlterm", {"TERM=mlterm"}, "\x1b[6;19;10t\x1b[4;456;800t" + mlterm_attributes, true, false,
       "\x1bP1$r2 q\x1b\\" + mlterm_attributes, "\x1b[2 q", "", "", PictureProtocol::kSixel},
      {"kitty", {"TERM=xterm-kitty"}, "\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;18;9t\x1b[4;630;558t\x1b[?62;c", true, true,
       "\x1b[?0u\x1bP1$r1 q\x1b\\\x1b]12;rgb:cccc/cccc/cccc\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "\x1b[1 q",
       "rgb:cccc/cccc/cccc", "\x1b\\", PictureProtocol::kKitty},
      {"Konsole", {"TERM=xterm-256color", "KONSOLE_VERSION=221203"},
       "\x1bP>|Konsole 22.12.3\x1b\\\x1b[6;17;8t\x1b[4;476;880t\x1b[?62;1;4c", true, true,
       "\x1b_Gi=31;OK\x1b\\\x1b[?62;1;4c", "", "", "", PictureProtocol::kKitty},
      {"tmux", {"TERM=tmux-256color", "TMUX=sock,1,0"}, "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", true, false, "\x1b[?1;2c",
       "", "", "", PictureProtocol::kSymbols},
      // A user's cursor colour set in tmux is told by tmux itself.
      {"tmux, the cursor coloured", {"TERM=tmux-256color", "TMUX=sock,1,0"}, "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c",
       true, false, "\x1b]12;rgb:0000/ffff/0000\x1b\\\x1b[?1;2c", "", "rgb:0000/ffff/0000", "\x1b\\",
       PictureProtocol::kSymbols},
      // GNU screen answers the attributes itself and passes no string on.
      {"GNU screen", {"TERM=screen", "STY=1.pts-0.host"}, "\x1b[?1;2c", false, false, "", "", "", "",
       PictureProtocol::kSymbols},
      {"st", {"TERM=st-256color"}, "\x1b[?6c", false, false, "", "", "", "", PictureProtocol::kSymbols},
      {"alacritty", {"TERM=alacritty"}, "\x1b[4;645;560t\x1b[?6c", false, false, "", "", "", "",
       PictureProtocol::kSymbols},
      {"VTE, the cursor a green underline", {"TERM=xterm-256color", "VTE_VERSION=7006"},
       "\x1b[4;774;720t\x1b[?65;1;9c", true, false,
       "\x1bP1$r4 q\x1b\\\x1b]12;rgb:0000/8080/0000\x1b\\\x1b[?65;1;9c", "\x1b[4 q", "rgb:0000/8080/0000",
       "\x1b\\", PictureProtocol::kSymbols},
      // zutty answers DECRQSS without a shape: the shape stays the user's.
      {"zutty", {"TERM=xterm-256color"}, "\x1b[?64;1;9;15;21;22c", true, false,
       "\x1bP0$r\x1b\\\x1b]12;rgb:ffff/ffff/ffff\x1b\\\x1b[?64;1;9;15;21;22c", "", "rgb:ffff/ffff/ffff",
       "\x1b\\", PictureProtocol::kSymbols},
      {"the Linux console", {"TERM=linux"}, "\x1b[?6c", false, false, "", "", "", "", PictureProtocol::kSymbols},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment sets the limits before a byte is read: whether string queries may be sent,
    // and whether the graphics query may. Every time passed in is the same zero point, so no hold
    // or patience can run out and the outcome rests on the bytes alone.
    StartupProbe probe({may_ask_strings(c.environment), may_ask_graphics(c.environment)}, {});
    const std::string first_queries = probe.take_queries();
    EXPECT_EQ(startup_queries(), first_queries);
    // The openings of the keyboard query and of the three kinds of string sequence (DCS, OSC,
    // APC). A terminal that does not parse them may show them as text on the screen.
    for (const char* unsafe : {"\x1b[?u", "\x1bP", "\x1b]", "\x1b_"})
      EXPECT_EQ(std::string::npos, first_queries.find(unsafe)) << "asked before the terminal is known";
    // An empty result means that every byte was recognised as part of an answer. Anything returned
    // here would reach the guide as a key press.
    EXPECT_EQ("", probe.feed(c.first, {}));
    // Has to come after the feed: the second round is put together from the first round's answers,
    // and taking the queries hands them over.
    const std::string second_queries = probe.take_queries();
    EXPECT_EQ(c.asked_again, !second_queries.empty());
    // For a row not asked again the string is empty and the right side false, so this line holds
    // for both kinds of row. The attributes query must be last, as its answer is what closes the
    // round.
    EXPECT_EQ(c.asked_again, second_queries.starts_with("\x1b[?u") && second_queries.ends_with("\x1b[c"));
    EXPECT_EQ(c.graphics_asked, second_queries.find("\x1b_Gi=31") != std::string::npos);
    if (c.asked_again) {
      EXPECT_EQ("", probe.feed(c.second, {}));
    }
    // Holds on both paths: after the second round's attributes, or straight after the first
    // round's when no second one was asked. From then on input belongs to the keys.
    EXPECT_FALSE(probe.listening());
    // The terminfo is an empty one, so the protocol checked below can come only from the answers
    // and the environment.
    const TerminalDescription terminal =
        describe_terminal({}, c.environment, true, probe.answers(), 80, 43);
    // The sequence repeats the number that was told: a reply of "4 q" gives ESC [ 4 space q to put
    // the underline back.
    EXPECT_EQ(c.shape_after, terminal.sequences.cursor_default);
    // The sequence that changes the shape exists exactly when the one that restores it does.
    // Otherwise the guide could leave the user with a cursor it cannot put back.
    EXPECT_EQ(c.shape_after.empty(), terminal.sequences.cursor_block.empty());
    EXPECT_EQ(c.colour, terminal.cursor_colour);
    EXPECT_EQ(c.string_end, terminal.string_end);
    EXPECT_EQ(c.graphics, terminal.graphics);
    EXPECT_EQ(c.keypad_apart, terminal.keypad_told_apart);
  }
}

// The query is sent on the strength of the name in the version answer. A terminal without a name
// is not asked, even though it did send its attributes.
TEST(StartupQueries, TheGraphicsQueryOnlyOfTerminalsThatNamedThemselves) {
  struct Case {
    const char* version;
    bool kitty_graphics_answered;
    // Says whether the query is still worth sending, not whether graphics work: kitty with its
    // graphics already confirmed expects false.
    bool ask;
  } cases[] = {
      {"kitty(0.26.5)", false, true}, {"WezTerm 20230712-072601-f4abf8fd", false, true},
      {"Konsole 22.12.3", false, true}, {"ghostty 1.0.0", false, true},
      {"kitty(0.26.5)", true, false},  // answered already
      {"XTerm(379)", false, false},    {"tmux 3.3a", false, false},
      {"foot(1.13.1)", false, false},  {"", false, false},  // urxvt, mlterm, screen: no name
  };
  for (const Case& c : cases) {
    TerminalAnswers answers = answered();
    answers.version = c.version;
    answers.kitty_graphics = c.kitty_graphics_answered;
    EXPECT_EQ(c.ask, may_show_kitty_graphics(answers)) << c.version;
  }
}

// ---- The description ----

struct DescribeCase {
  std::vector<std::string> environment;
  // The number of colours terminfo gives, which caps the result: xterm-256color hints at 24-bit
  // colour, but with 88 here the row expects 16 colours, and with 8 it expects 8.
  int terminfo_colours;
  TerminalAnswers answers;
  PictureProtocol graphics;
  PictureColours colours;
};

// A terminal that sent attributes without a 4 has denied sixel, while a silent one has denied
// nothing. So TERM=foot expects sixel from the silent terminal and symbols from the one that
// answered.
TEST(DescribeTerminal, AnswersBeforeHintsAndTheMultiplexerAboveBoth) {
  TerminalAnswers kitty = answered();
  kitty.kitty_graphics = true;
  const TerminalAnswers silent;
  // A graphics answer counts by itself, even when the wait ended before the attributes arrived.
  TerminalAnswers late_kitty;  // its attributes never came
  late_kitty.kitty_graphics = true;
  // KONSOLE_VERSION shows how a hint is read: 221203 is new enough for sixel, 210800 is too old,
  // and 22x is no number and counts for nothing.
  const DescribeCase cases[] = {
      // Silent terminals: the hints of the terminal's name and variables.
      {{"TERM=foot"}, 256, silent, PictureProtocol::kSixel, PictureColours::k256},
      {{"TERM=xterm-kitty"}, 256, silent, PictureProtocol::kKitty, PictureColours::kTrueColour},
      {{"TERM=xterm-256color"}, 256, silent, PictureProtocol::kSymbols, PictureColours::kTrueColour},
      {{"TERM=xterm"}, 256, silent, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=mlterm"}, 256, silent, PictureProtocol::kSixel, PictureColours::k256},
      {{"TERM=mlterm-256color"}, 256, silent, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=xterm", "KONSOLE_VERSION=221203"}, 256, silent, PictureProtocol::kSixel, PictureColours::k256},
      {{"TERM=xterm", "KONSOLE_VERSION=210800"}, 256, silent, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=xterm", "KONSOLE_VERSION=22x"}, 256, silent, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=xterm", "TERM_PROGRAM=WezTerm"}, 256, silent, PictureProtocol::kSixel, PictureColours::k256},
      {{"TERM=xterm", "VTE_VERSION=7006"}, 256, silent, PictureProtocol::kSymbols, PictureColours::kTrueColour},
      {{"TERM=linux", "VTE_VERSION=7006"}, 256, silent, PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=xterm", "LC_TERMINAL=iTerm2"}, 256, answered(), PictureProtocol::kIterm, PictureColours::kTrueColour},
      // An answer beats the hints both ways.
      {{"TERM=xterm-256color"}, 256, answered(true), PictureProtocol::kSixel, PictureColours::kTrueColour},
      {{"TERM=foot"}, 256, answered(), PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=xterm-256color"}, 256, kitty, PictureProtocol::kKitty, PictureColours::kTrueColour},
      {{"TERM=xterm-256color"}, 256, late_kitty, PictureProtocol::kKitty, PictureColours::kTrueColour},
      // Inside a multiplexer, symbols whatever is said.
      {{"TERM=xterm-kitty", "TMUX=sock,1,0"}, 256, kitty, PictureProtocol::kSymbols, PictureColours::kTrueColour},
      {{"TERM=tmux-256color"}, 256, answered(true), PictureProtocol::kSymbols, PictureColours::k256},
      {{"TERM=screen", "STY=1.pts"}, 8, silent, PictureProtocol::kSymbols, PictureColours::k8},
      // The colours are terminfo's; 24-bit only on top of 256.
      {{"TERM=vt100"}, 0, silent, PictureProtocol::kSymbols, PictureColours::kNone},
      {{"TERM=xterm-256color"}, 88, silent, PictureProtocol::kSymbols, PictureColours::k16},
      {{"TERM=xterm-256color"}, 8, silent, PictureProtocol::kSymbols, PictureColours::k8},
      {{"TERM=linux"}, 8, silent, PictureProtocol::kSymbols, PictureColours::k8},
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, 256, silent, PictureProtocol::kSymbols, PictureColours::kTrueColour},
      {{"TERM=foot", "COLORTERM=24bit"}, 256, answered(true), PictureProtocol::kSixel, PictureColours::kTrueColour},
      // NO_COLOR set: no colours, as on a terminal without them; empty: as if unset.
      {{"TERM=xterm-256color", "COLORTERM=truecolor", "NO_COLOR=1"}, 256, silent, PictureProtocol::kSymbols,
       PictureColours::kNone},
      {{"TERM=foot", "NO_COLOR=yes"}, 256, answered(true), PictureProtocol::kSixel, PictureColours::kNone},
      {{"TERM=xterm-256color", "NO_COLOR="}, 256, silent, PictureProtocol::kSymbols, PictureColours::kTrueColour},
  };
  for (const DescribeCase& c : cases) {
    Terminfo terminfo;
    terminfo.colours = c.terminfo_colours;
    const TerminalDescription terminal = describe_terminal(terminfo, c.environment, true, c.answers, 80, 25);
    // Rows have no name of their own, so the message is built from their input, for example
    // "TERM=foot 256".
    std::string name;
    for (const std::string& entry : c.environment) name += entry + " ";
    name += std::to_string(c.terminfo_colours);
    EXPECT_EQ(c.graphics, terminal.graphics) << name;
    // Checked through picture_settings, where the colour count and the 24-bit flag come together
    // into the one setting the picture is drawn with.
    EXPECT_EQ(c.colours, picture_settings(terminal).colours) << name;
  }
}

// The reading mode needs a value that is neither empty nor 0. The last row sets no TERM, so
// neither variable may depend on the terminal being known.
TEST(DescribeTerminal, NoColourAndTheReadingModeFromTheEnvironment) {
  const struct {
    std::vector<std::string> environment;
    int colours;
    bool reading_mode;
  } cases[] = {
      {{"TERM=xterm-256color"}, 256, false},
      {{"TERM=xterm-256color", "NO_COLOR=1"}, 0, false},
      {{"TERM=xterm-256color", "PARKGUIDE_SCREEN_READER=1"}, 256, true},
      {{"TERM=xterm-256color", "PARKGUIDE_SCREEN_READER=0"}, 256, false},
      {{"TERM=xterm-256color", "PARKGUIDE_SCREEN_READER="}, 256, false},
      {{"NO_COLOR=x", "PARKGUIDE_SCREEN_READER=yes"}, 0, true},
  };
  for (const auto& c : cases) {
    Terminfo terminfo;
    terminfo.colours = 256;
    const TerminalDescription terminal = describe_terminal(terminfo, c.environment, true, answered(), 80, 25);
    EXPECT_EQ(c.colours, terminal.colours) << ::testing::PrintToString(c.environment);
    // Setting the count to 0 is not enough: xterm-256color brings 24-bit colour by its name, and
    // NO_COLOR has to clear that flag as well. Rows that keep their 256 colours pass whatever the
    // flag is.
    EXPECT_FALSE(c.colours == 0 && terminal.direct_colour) << "no 24-bit colour either";
    EXPECT_EQ(c.reading_mode, terminal.reading_mode) << ::testing::PrintToString(c.environment);
  }
}

// Worked for 80 columns and 25 rows: an area of 880 x 500 gives cells of 880 / 80 = 11 by 500 / 25
// = 20, and a tty of 720 x 400 gives 9 by 16.
TEST(DescribeTerminal, TheCellSizeFromTheAnswerElseTheAreaElseTheTty) {
  struct Case {
    // All in pixels, 0 where that source told nothing. The second row fills in all three sources
    // with sizes that disagree, to show which one is taken.
    int cell_width, cell_height, area_width, area_height, tty_width, tty_height;
    int expected_width, expected_height;
  };
  // In the last row 40 / 80 rounds down to 0. The height alone would come to 20, but half a size
  // is of no use, so both are expected to be 0.
  const Case cases[] = {
      {10, 20, 0, 0, 0, 0, 10, 20},
      {10, 20, 900, 500, 720, 400, 10, 20},
      {0, 0, 880, 500, 720, 400, 11, 20},
      {0, 0, 0, 0, 720, 400, 9, 16},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 40, 500, 0, 0, 0, 0},  // narrower than a pixel a cell: unknown
  };
  for (const Case& c : cases) {
    TerminalAnswers answers;
    answers.cell_width = c.cell_width;
    answers.cell_height = c.cell_height;
    answers.area_width = c.area_width;
    answers.area_height = c.area_height;
    const TerminalDescription terminal =
        describe_terminal({}, {"TERM=xterm"}, true, answers, 80, 25, c.tty_width, c.tty_height);
    EXPECT_EQ(c.expected_width, terminal.cell_width) << c.cell_width << " " << c.area_width << " " << c.tty_width;
    EXPECT_EQ(c.expected_height, terminal.cell_height) << c.cell_width << " " << c.area_width << " " << c.tty_width;
  }
}

// Either sign of a multiplexer is enough: its own variable under any TERM, or a TERM that begins
// with its name, as is left when the variable is not passed on.
TEST(DescribeTerminal, MultiplexerAndTheQueriesItTakes) {
  EXPECT_EQ(Multiplexer::kNone, multiplexer_of({"TERM=xterm-256color"}));
  EXPECT_EQ(Multiplexer::kTmux, multiplexer_of({"TERM=xterm-256color", "TMUX=sock,1,0"}));
  EXPECT_EQ(Multiplexer::kTmux, multiplexer_of({"TERM=tmux-256color"}));
  EXPECT_EQ(Multiplexer::kScreen, multiplexer_of({"TERM=screen.xterm-256color"}));
  EXPECT_EQ(Multiplexer::kScreen, multiplexer_of({"TERM=xterm", "STY=12.pts-1.host"}));
  // Two separate permissions: tmux may be sent string queries but not the graphics one, while GNU
  // screen and the Linux console may be sent neither.
  struct Case {
    std::vector<std::string> environment;
    bool strings;
    bool graphics;
  } cases[] = {
      {{"TERM=xterm-256color"}, true, true},
      {{"TERM=tmux-256color"}, true, false},
      {{"TERM=xterm-kitty", "TMUX=sock,1,0"}, true, false},
      {{"TERM=screen-256color"}, false, false},
      {{"TERM=xterm", "STY=12.pts-1.host"}, false, false},
      {{"TERM=linux"}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.strings, may_ask_strings(c.environment)) << c.environment.front();
    EXPECT_EQ(c.graphics, may_ask_graphics(c.environment)) << c.environment.front();
  }
}

TEST(DescribeTerminal, TheSummaryNamesTheProtocolAndTheMultiplexer) {
  TerminalDescription terminal;
  // The comma belongs to the expected text: it marks the end of the word, so a longer name that
  // merely begins the same way would not pass.
  const std::pair<PictureProtocol, std::string> protocols[] = {
      {PictureProtocol::kSymbols, "graphics symbols,"}, {PictureProtocol::kSixel, "graphics sixel,"},
      {PictureProtocol::kKitty, "graphics kitty,"}, {PictureProtocol::kIterm, "graphics iTerm2,"}};
  for (const auto& [protocol, named] : protocols) {
    terminal.graphics = protocol;
    // The protocol must open the summary; the multiplexer below may stand anywhere in it.
    EXPECT_TRUE(summary(terminal).starts_with(named)) << summary(terminal);
  }
  const std::pair<Multiplexer, std::string> multiplexers[] = {
      {Multiplexer::kNone, "multiplexer none,"}, {Multiplexer::kTmux, "multiplexer tmux,"},
      {Multiplexer::kScreen, "multiplexer screen,"}};
  for (const auto& [multiplexer, named] : multiplexers) {
    // The description is the one used above, with the last protocol still set. Only this field
    // changes from round to round, so the text looked for can come from nothing else.
    terminal.multiplexer = multiplexer;
    EXPECT_NE(std::string::npos, summary(terminal).find(named)) << summary(terminal);
  }
}

}  // namespace
}  // namespace kpg
