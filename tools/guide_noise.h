// Randomness for the bundled data: a counter-based generator and lattice
// value noise, in plain 32-bit unsigned and 64-bit signed integer
// arithmetic only, so that every compiler and library draws the same map.
#pragma once

#include <cstdint>

namespace kpg::guide_data {

/// A small generator of 32-bit numbers: a Weyl sequence run through an
/// integer mixer. The same seed gives the same numbers everywhere.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ += 0x9E3779B9u;
    std::uint32_t z = state_;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
  }
  /// 0 .. n - 1, for n > 0.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  /// True `percent` times in a hundred.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint32_t state_;
};

/// A well-mixed 32-bit number for each lattice point and seed.
inline std::uint32_t lattice_hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8DA6B343u) ^
                    (static_cast<std::uint32_t>(y) * 0xD8163841u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

/// Smoothly interpolated lattice noise, 0 .. 65535, one lattice point every
/// `period` pixels. Coordinates must not be negative.
inline int value_noise(int x, int y, int period, std::uint32_t seed) {
  const int cx = x / period, cy = y / period;
  // Weights in 1/256, eased with 3t^2 - 2t^3 so cell borders do not show.
  auto ease = [period](int offset) {
    const std::int64_t t = offset * 256 / period;
    return static_cast<int>(t * t * (768 - 2 * t) / 65536);
  };
  const int wx = ease(x % period), wy = ease(y % period);
  auto corner = [&](int dx, int dy) { return static_cast<int>(lattice_hash(cx + dx, cy + dy, seed) >> 16); };
  const int top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * wx / 256;
  const int bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * wx / 256;
  return top + (bottom - top) * wy / 256;
}

/// Octaves of value noise, each half the period and half the weight of the
/// one before; 0 .. 65535.
inline int fractal_noise(int x, int y, int period, int octaves, std::uint32_t seed) {
  std::int64_t sum = 0, weights = 0;
  int weight = 1 << octaves;
  for (int octave = 0; octave < octaves && period >= 2; ++octave) {
    sum += static_cast<std::int64_t>(value_noise(x, y, period, seed + 977u * static_cast<std::uint32_t>(octave))) * weight;
    weights += weight;
    period /= 2;
    weight /= 2;
  }
  return static_cast<int>(sum / weights);
}

}  // namespace kpg::guide_data
