// The colour passes' AVX2 kernel. This file alone is compiled for AVX2 and is
// only called when the processor has it; it calls no inline function shared
// with other files that could carry those instructions elsewhere.
//
// minpd(255, value) limits from above and keeps not-a-number (minpd gives its
// second operand then); the conversion rounds half to even in the default
// rounding mode like colour_bytes::toBytes's add-and-subtract, and gives
// INT_MIN for not-a-number and for what lies beyond the 32-bit range below.
// The packs to 16 and then 8 bits limit what is below 0 (with INT_MIN) to 0:
// the bytes of toBytes, which limits first and gives 0 for not-a-number.
#if defined(__x86_64__)

#include <immintrin.h>

#include "receiver/picture/colour_stage_kernel.h"

namespace kal {
namespace {

struct Avx2Bytes {
  static __m128i rounded(const colour_bytes::Doubles4& value) {
    return _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_set1_pd(255.0), value));
  }
  static colour_bytes::Ints4 pixels(const colour_bytes::Doubles4& blue, const colour_bytes::Doubles4& green,
                                    const colour_bytes::Doubles4& red) {
    const __m128i r = rounded(red);
    // Bytes: blue 0..3, green 0..3, red 0..3 twice; then pixel i from bytes i, 4 + i, 8 + i.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(rounded(blue), rounded(green)), _mm_packs_epi32(r, r));
    const __m128i order = _mm_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1);
    return reinterpret_cast<colour_bytes::Ints4>(_mm_shuffle_epi8(bytes, order));
  }
};

}  // namespace

void demodulatedColourStageAvx2(const ColourStagePlanes& planes, const ColourSettings& settings, bool carryGroups,
                                std::uint8_t* stage) {
  colour_stage::run<Avx2Bytes>(planes, settings, carryGroups, stage);
}

}  // namespace kal

#endif
