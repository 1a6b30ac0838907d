// Feeds arbitrary bytes, as a terminal sends them, to the key decoder and to
// the reader of the start-up answers. Besides crashes and sanitizer reports
// it checks that both give the same result however the bytes arrive:
//   - the keys decoded from the bytes at once are the keys decoded from
//     them in pieces (each piece with what was left of the one before, the
//     last one complete), as the host reads them;
//   - the answers and the bytes left for the keys are the same at once and
//     in pieces;
//   - a complete decoding takes every byte;
//   - the start-up probe, fed the bytes at once or in pieces (a millisecond
//     apart, within any hold) and let go of what it holds at the end, takes
//     the same answers in the same rounds and gives back the same bytes
//     for the keys, which the decoder then reads whole.
// The first byte chooses the mode (UTF-8 or Latin-1, kitty keys or not) and
// the second where the pieces are cut; the rest is the terminal's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/input_decoder.h"
#include "host/terminal/startup_probe.h"
#include "host/terminal/terminal_answers.h"

namespace {

/// Cut points for `size` bytes from `seed`: a byte at a time (0), or after
/// pseudo-random runs of up to `seed` bytes.
std::vector<std::size_t> cuts(std::size_t size, std::uint8_t seed) {
  std::vector<std::size_t> at;
  std::uint32_t state = 2166136261u ^ seed;
  for (std::size_t cut = 1; cut < size;) {
    at.push_back(cut);
    if (seed == 0) {
      ++cut;
      continue;
    }
    state = state * 1664525u + 1013904223u;
    cut += 1 + (state >> 16) % seed;
  }
  return at;
}

std::vector<kpg::KeyPress> keys_in_pieces(std::string_view bytes, const std::vector<std::size_t>& at, bool utf8,
                                          bool kitty) {
  std::vector<kpg::KeyPress> keys;
  std::string pending;
  std::size_t from = 0;
  for (std::size_t cut : at) {
    pending.append(bytes.substr(from, cut - from));
    from = cut;
    const kpg::DecodedInput decoded = kpg::decode_input(pending, false, utf8, kitty);
    if (decoded.used > pending.size()) std::abort();
    keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    pending.erase(0, decoded.used);
  }
  pending.append(bytes.substr(from));
  const kpg::DecodedInput decoded = kpg::decode_input(pending, true, utf8, kitty);
  if (decoded.used != pending.size()) std::abort();
  keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
  return keys;
}

struct Answered {
  kpg::TerminalAnswers answers;
  std::string for_keys;  ///< the bytes that were no answer, and those after the last
  bool operator==(const Answered&) const = default;
};

/// As the host reads the answers: piece by piece until the device
/// attributes came, what follows them left for the keys.
Answered answers_in_pieces(std::string_view bytes, const std::vector<std::size_t>& at) {
  Answered result;
  std::string pending;
  std::size_t from = 0;
  for (std::size_t cut : at) {
    pending.append(bytes.substr(from, cut - from));
    from = cut;
    if (!result.answers.device_attributes)
      pending.erase(0, kpg::read_answers(pending, false, result.answers, result.for_keys));
  }
  pending.append(bytes.substr(from));
  if (!result.answers.device_attributes)
    pending.erase(0, kpg::read_answers(pending, true, result.answers, result.for_keys));
  result.for_keys += pending;
  return result;
}

Answered answers_at_once(std::string_view bytes) {
  Answered result;
  const std::size_t used = kpg::read_answers(bytes, true, result.answers, result.for_keys);
  if (used > bytes.size()) std::abort();
  result.for_keys.append(bytes.substr(used));
  return result;
}

struct Probed {
  kpg::TerminalAnswers answers;
  std::string keys;
  std::string queries;
  int rounds = 0;
  bool operator==(const Probed&) const = default;
};

Probed probe_in_pieces(std::string_view bytes, const std::vector<std::size_t>& at) {
  Probed result;
  auto now = kpg::StartupProbe::Clock::time_point{};
  kpg::StartupProbe probe(kpg::QueryRounds{}, now);
  result.queries = probe.take_queries();
  std::size_t from = 0;
  auto piece = [&](std::size_t to) {
    now += std::chrono::milliseconds(1);
    result.keys += probe.feed(bytes.substr(from, to - from), now);
    result.queries += probe.take_queries();
    from = to;
  };
  for (std::size_t cut : at) piece(cut);
  piece(bytes.size());
  if (std::optional<kpg::StartupProbe::Clock::time_point> due = probe.deadline()) result.keys += probe.expire(*due);
  if (probe.deadline()) std::abort();  // nothing held once let go
  result.answers = probe.answers();
  result.rounds = probe.rounds_answered();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool utf8 = (data[0] & 1) == 0;
  const bool kitty = (data[0] & 2) != 0;
  const std::uint8_t seed = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<std::size_t> at = cuts(bytes.size(), seed);

  const kpg::DecodedInput whole = kpg::decode_input(bytes, true, utf8, kitty);
  if (whole.used != bytes.size()) std::abort();
  if (keys_in_pieces(bytes, at, utf8, kitty) != whole.keys) std::abort();

  const Answered answered = answers_at_once(bytes);
  if (answers_in_pieces(bytes, at) != answered) std::abort();
  // What the answers left is what the decoder then reads.
  const kpg::DecodedInput rest = kpg::decode_input(answered.for_keys, true, utf8, kitty);
  if (rest.used != answered.for_keys.size()) std::abort();

  const Probed probed = probe_in_pieces(bytes, at);
  if (!(probe_in_pieces(bytes, {}) == probed)) std::abort();
  const kpg::DecodedInput probed_keys = kpg::decode_input(probed.keys, true, utf8, kitty);
  if (probed_keys.used != probed.keys.size()) std::abort();
  return 0;
}
