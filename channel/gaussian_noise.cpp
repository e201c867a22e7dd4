/*
 * Draws uniform numbers from the engine and turns them into Gaussian values, and mixes per-stream
 * seeds.
 */
#include "channel/gaussian_noise.h"

#include <cmath>
#include <numbers>

namespace kal::channel {

std::complex<double> GaussianNoise::complex() {
  // -log(u) for u in (0, 1] is exponential with mean 1, so the squared radius has mean 1.
  const double radius = std::sqrt(-std::log(uniform()));  // E|z|^2 = 1
  const double angle = 2.0 * std::numbers::pi * uniform();
  return std::polar(radius, angle);
}

std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t stream) {
  // Stream 0 still adds one multiple, so it differs from the bare seed.
  std::uint64_t z = seed + (stream + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace kal::channel
