// The colour passes' AVX2 kernel. This file alone is compiled for AVX2 and is
// only called when the processor has it; it calls no inline function shared
// with other files that could carry those instructions elsewhere.
//
// Limiting with maxpd(value, 0) then minpd(x, 255) is the two comparisons of
// colour_bytes::toBytes (maxpd gives its second operand for not-a-number), and
// the conversion rounds half to even in the default rounding mode like its
// add-and-subtract.
#if defined(__x86_64__)

#include <immintrin.h>

#include "receiver/picture/colour_stage_kernel.h"

namespace kal {
namespace {

struct Avx2Bytes {
  static colour_bytes::Ints4 toBytes(const colour_bytes::Doubles4& value) {
    const __m256d x = _mm256_min_pd(_mm256_max_pd(value, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return reinterpret_cast<colour_bytes::Ints4>(_mm256_cvtpd_epi32(x));
  }
};

}  // namespace

void demodulatedColourStageAvx2(const ColourStagePlanes& planes, const ColourSettings& settings, bool carryGroups,
                                std::uint8_t* stage) {
  colour_stage::run<Avx2Bytes>(planes, settings, carryGroups, stage);
}

}  // namespace kal

#endif
