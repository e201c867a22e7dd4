// Seeded Gaussian random numbers that come out the same on every machine and
// with every compiler: a Mersenne Twister (fully specified by the C++
// standard) turned into normal values by the Box-Muller transform written out
// here, not by std::normal_distribution, whose algorithm each standard library
// chooses for itself.
#pragma once

#include <complex>
#include <cstdint>
#include <random>

namespace kal::channel {

class GaussianNoise {
 public:
  explicit GaussianNoise(std::uint64_t seed) : engine_(seed) {}

  // A real value of mean 0 and variance 1.
  double real() {
    if (haveSpare_) {
      haveSpare_ = false;
      return spare_;
    }
    const std::complex<double> pair = complex();
    spare_ = pair.imag() * kSqrt2;
    haveSpare_ = true;
    return pair.real() * kSqrt2;
  }

  // A circular complex value of mean 0 and E|z|^2 = 1 (variance 1/2 per part).
  std::complex<double> complex();

 private:
  static constexpr double kSqrt2 = 1.4142135623730951;
  // Uniform in (0, 1]: 53 random bits, never 0 so that log() is finite.
  double uniform() { return (static_cast<double>(engine_() >> 11) + 1.0) * 0x1p-53; }

  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool haveSpare_ = false;
};

// A seed for one of several independent streams drawn from one user seed
// (splitmix64 of the seed and the stream number).
std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t stream);

}  // namespace kal::channel
