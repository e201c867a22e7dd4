// The batch transform's portable kernel: four transforms per vector, built with
// the compiler's vector extensions for any processor.
#include <cstdint>
#include <cstring>

#include "receiver/demod/fft256_kernels.h"
#include "receiver/demod/fft256_passes.h"
#include "receiver/demod/fft256_quarter_turn.h"

namespace kal {
namespace {

using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));

// Lane type for fft256_passes::run, four transforms per vector; with kTwiddleCopies 1 it reads
// each twiddle as a cosine followed directly by its sine, from FftPassTables::twiddles.
struct PlainLanes {
  static constexpr int kWidth = 4;
  static constexpr int kTwiddleCopies = 1;
  using F = Floats4;
  static F load(const float* p) {
    F v;
    // Copied through memcpy, so p need not be aligned to the vector's 16 bytes.
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }
  static F add(F a, F b) { return a + b; }
  static F sub(F a, F b) { return a - b; }
  static void rotate(F& re, F& im, const double* cosSin) {
    const double c = cosSin[0], s = cosSin[1];
    // One twiddle, broadcast to all four lanes.
    const Doubles4 vc = {c, c, c, c}, vs = {s, s, s, s};
    const Doubles4 dr = __builtin_convertvector(re, Doubles4), di = __builtin_convertvector(im, Doubles4);
    // The arithmetic runs in double; each lane is rounded to float once, at the conversion.
    re = __builtin_convertvector(vc * dr - vs * di, Floats4);
    im = __builtin_convertvector(vs * dr + vc * di, Floats4);
  }
  static void rotateStore(float* pr, float* pi, F re, F im, const double* cosSin) {
    rotate(re, im, cosSin);
    store(pr, re);
    store(pi, im);
  }
  // See fft256_quarter_turn.h.
  static bool turnIsExchange(F re, F im) {
    const Ints4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    const F x = reinterpret_cast<F>(reinterpret_cast<Ints4>(re) & magnitude);
    const F y = reinterpret_cast<F>(reinterpret_cast<Ints4>(im) & magnitude);
    // Each comparison gives all bits set in a lane where true and zero where false, so near is
    // nonzero only where both magnitudes lie within the ratio of each other.
    const Ints4 near = (x < y * kQuarterTurnRatio) & (y < x * kQuarterTurnRatio);
    // True only when all four lanes qualify.
    return near[0] & near[1] & near[2] & near[3];
  }
  static F negated(F v) { return -v; }
};

}  // namespace

void fft256PassesPlain(float* real, float* imag, const FftPassTables& tables, bool carriersOnly) {
  fft256_passes::run<PlainLanes>(real, imag, tables, carriersOnly);
}

}  // namespace kal
