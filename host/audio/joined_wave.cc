#include "host/audio/joined_wave.h"

namespace kpg {

void JoinedWave::fill_tone(int frequency_hz, bool joins, std::span<float> samples) {
  std::size_t i = 0;
  if (joins)
    while (i < samples.size() && finishing_half_period(frequency_hz)) samples[i++] = next();
  // A tone spent whole on the half period before leaves that wave going,
  // as the stream lets such a tone pass.
  if (i == samples.size() && i > 0) return;
  begin(frequency_hz, joins);
  for (; i < samples.size(); ++i) samples[i] = next();
}

}  // namespace kpg
