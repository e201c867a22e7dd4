#include "platform/sound_file/decimator_by_five.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/cpu/vector_dispatch.h"

namespace kal {

namespace {

// The first half of a symmetric low-pass of 199 taps (the last here is the
// centre), a delay of 99 input samples. Parks-McClellan design (liquid-dsp's
// firdespm) for 48000 samples/s: pass band 0..3600 Hz, stop band 4800..24000
// Hz weighted 5 to 1. The pass band is within +-0.0013 dB, the stop band 91
// dB down (decimator_by_five_test measures both). Held as a table: the design
// takes about 11 ms, more than decoding half a minute of signal.
constexpr std::array<float, 100> kHalfTaps = {
    -2.42098395e-06f, 2.42212882e-05f,  3.12502998e-05f,  4.08302585e-05f,  4.29603097e-05f,  3.29172362e-05f,
    9.35771823e-06f,  -2.44382336e-05f, -6.02819928e-05f, -8.65514448e-05f, -9.14103512e-05f, -6.70520749e-05f,
    -1.36573535e-05f, 5.84719528e-05f,  0.000129862165f,  0.000176333546f,  0.00017623142f,   0.000118510747f,
    9.00559371e-06f,  -0.000127737003f, -0.000252650119f, -0.000322227832f, -0.000302208646f, -0.000180958086f,
    2.21427308e-05f,  0.000257057458f,  0.00045380526f,   0.000541824906f,  0.000473067455f,  0.000241789312f,
    -0.000106136569f, -0.00047928511f,  -0.000762703596f, -0.000851292338f, -0.000685424253f, -0.000277467654f,
    0.000280887878f,  0.000835844548f,  0.00121139339f,   0.00126234395f,   0.000925243716f,  0.000250476587f,
    -0.000597541337f, -0.0013765865f,   -0.00183272199f,  -0.00177913776f,  -0.00116429885f,  -0.000106237421f,
    0.00112238852f,   0.00216011144f,   0.00265896646f,   0.00239548855f,   0.00135642092f,   -0.000231019469f,
    -0.00194069243f,  -0.00325653027f,  -0.00372276991f,  -0.00309323217f,  -0.00143290556f,  0.000865596754f,
    0.00316576986f,   0.00475624017f,   0.00506278081f,   0.00384183391f,   0.00129388599f,   -0.0019476508f,
    -0.00496243453f,  -0.00679414999f,  -0.00674087182f,  -0.00460004341f,  -0.000787949772f, 0.00371677987f,
    0.00760796713f,   0.00961337145f,   0.00888731796f,   0.00531912129f,   -0.000345178356f, -0.00662552798f,
    -0.0116661508f,   -0.0137496786f,   -0.0118327681f,   -0.00594769837f,  0.00266333204f,   0.0117521724f,
    0.0185885932f,    0.0206934456f,    0.0166001916f,    0.00643743062f,   -0.00784655474f,  -0.0227169581f,
    -0.0337302312f,   -0.0365254022f,   -0.0279058907f,   -0.00674867304f,  0.0254969988f,    0.0648714826f,
    0.105547421f,     0.140932634f,     0.164996505f,     0.173522115f,
};
constexpr std::size_t kDesignTaps = 2 * kHalfTaps.size() - 1;
constexpr std::size_t kDelay = kDesignTaps / 2;
// Eight partial sums per output; one zero tap rounds the length up to 200.
constexpr std::size_t kLanes = 8;
constexpr std::size_t kTaps = (kDesignTaps + kLanes - 1) / kLanes * kLanes;
constexpr std::size_t kStride = DecimatorByFive::kFactor;

constexpr std::array<float, kTaps> allTaps() {
  std::array<float, kTaps> h{};
  for (std::size_t k = 0; k < kHalfTaps.size(); ++k) h[k] = h[kDesignTaps - 1 - k] = kHalfTaps[k];
  return h;
}
constexpr std::array<float, kTaps> kTapsAll = allTaps();

// Eight lanes in the compiler's vector types: two SSE registers, or one AVX
// register in the functions compiled for AVX2 as well.
using Floats = float __attribute__((vector_size(4 * kLanes)));
using Ints = std::int32_t __attribute__((vector_size(4 * kLanes)));
using Shorts = std::int16_t __attribute__((vector_size(2 * kLanes)));

// Lanes from memory of any alignment. (Vectors go by reference: passed by
// value, 32-byte vectors would depend on how the caller was compiled.)
template <class V, class T>
inline const V& load(V& v, const T* p) {
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Sums the lanes in a fixed order.
inline float laneSum(const Floats& a) { return ((a[0] + a[4]) + (a[1] + a[5])) + ((a[2] + a[6]) + (a[3] + a[7])); }

// y[m] = sum over k of h[k] x[5 m + k], for m < count. The taps are
// symmetric, so this is the convolution. Four outputs at a time share each
// load of the taps and keep four independent chains of additions in flight;
// every output gets the same operations in the same order, alone or in a
// group, with or without AVX2, so the result does not depend on how the input
// arrives or on the processor.
KAL_CLONES_AVX2 void filterOutputs(const float* x, std::size_t count, float* y) {
  const float* h = kTapsAll.data();
  std::size_t m = 0;
  for (; m + 4 <= count; m += 4) {
    const float* x0 = x + m * kStride;
    Floats a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (std::size_t i = 0; i < kTaps; i += kLanes) {
      Floats t, v;
      load(t, h + i);
      a0 += t * load(v, x0 + i);
      a1 += t * load(v, x0 + kStride + i);
      a2 += t * load(v, x0 + 2 * kStride + i);
      a3 += t * load(v, x0 + 3 * kStride + i);
    }
    y[m] = laneSum(a0);
    y[m + 1] = laneSum(a1);
    y[m + 2] = laneSum(a2);
    y[m + 3] = laneSum(a3);
  }
  for (; m < count; ++m) {
    const float* x0 = x + m * kStride;
    Floats a = {};
    for (std::size_t i = 0; i < kTaps; i += kLanes) {
      Floats t, v;
      a += load(t, h + i) * load(v, x0 + i);
    }
    y[m] = laneSum(a);
  }
}

KAL_CLONES_AVX2 void toFloats(const std::int16_t* in, std::size_t count, float* out) {
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    Shorts v;
    const Floats f = __builtin_convertvector(load(v, in + i), Floats);
    std::memcpy(out + i, &f, sizeof f);
  }
  for (; i < count; ++i) out[i] = in[i];
}

// Nearest samples, halves away from zero, full scale at most.
KAL_CLONES_AVX2 void toSamples(const float* in, std::size_t count, std::int16_t* out) {
  constexpr float kLow = std::numeric_limits<std::int16_t>::min();
  constexpr float kHigh = std::numeric_limits<std::int16_t>::max();
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    Floats v;
    load(v, in + i);
    v = v < kLow ? kLow : v;
    v = v > kHigh ? kHigh : v;
    v += v < 0 ? -0.5f : 0.5f;
    const Shorts s = __builtin_convertvector(__builtin_convertvector(v, Ints), Shorts);
    std::memcpy(out + i, &s, sizeof s);
  }
  for (; i < count; ++i) {
    const float v = std::clamp(in[i], kLow, kHigh);
    out[i] = static_cast<std::int16_t>(v + (v < 0 ? -0.5f : 0.5f));
  }
}

}  // namespace

std::span<const float> DecimatorByFive::taps() { return kTapsAll; }

DecimatorByFive::DecimatorByFive() : window_(kDelay, 0.0f), filled_(kDelay) {}

// The window grows to the largest input once; after that the input is
// converted into place, with no filling beforehand.
float* DecimatorByFive::extendWindow(std::size_t count) {
  if (window_.size() < filled_ + count) window_.resize(filled_ + count);
  float* end = window_.data() + filled_;
  filled_ += count;
  return end;
}

void DecimatorByFive::process(std::span<const std::int16_t> input, std::vector<std::int16_t>& output) {
  if (finished_) throw std::logic_error("DecimatorByFive::process after finish");
  toFloats(input.data(), input.size(), extendWindow(input.size()));
  inputs_ += static_cast<std::int64_t>(input.size());
  emit(output, std::numeric_limits<std::int64_t>::max());
}

void DecimatorByFive::finish(std::vector<std::int16_t>& output) {
  if (finished_) return;
  finished_ = true;
  std::fill_n(extendWindow(kTaps), kTaps, 0.0f);
  emit(output, (inputs_ + kFactor / 2) / kFactor);
  window_.clear();
  filled_ = 0;
}

// Appends the outputs whose taps lie inside window_ (at most up to output
// number `upTo`), then drops the input no later output needs.
void DecimatorByFive::emit(std::vector<std::int16_t>& output, std::int64_t upTo) {
  std::size_t count = 0;
  if (filled_ >= next_ + kTaps) count = (filled_ - next_ - kTaps) / kStride + 1;
  count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), upTo - outputs_));
  filtered_.resize(count);
  filterOutputs(window_.data() + next_, count, filtered_.data());
  const std::size_t start = output.size();
  output.resize(start + count);
  toSamples(filtered_.data(), count, output.data() + start);
  outputs_ += static_cast<std::int64_t>(count);
  next_ += count * kStride;
  const std::size_t used = std::min(next_, filled_);
  std::copy(window_.begin() + static_cast<std::ptrdiff_t>(used), window_.begin() + static_cast<std::ptrdiff_t>(filled_),
            window_.begin());
  filled_ -= used;
  next_ -= used;
}

}  // namespace kal
