// The console's one line input: a prompt, a small line editor, and the
// conversion of the line into a 16-bit integer, asked again until valid.
#pragma once

#include <cstdint>
#include <string_view>

namespace kpg {

class Console;

/// Prints `prompt` as passed, reads one line with the line editor (echoed
/// in the current attribute, the cursor shown with the stored shape), ends
/// it with a line end and converts it with the number syntax of the data
/// files. An entry out of range shows "Overflow", a contradicting type
/// suffix "Type mismatch", trailing text "Redo from start", and the prompt
/// comes again; an empty entry gives 0. Ctrl+C or Ctrl+Break ends the run.
std::int16_t input_number(Console& console, std::string_view prompt);

}  // namespace kpg
