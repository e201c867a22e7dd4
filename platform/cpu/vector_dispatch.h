// Which hand-written vector kernels this machine runs. Every kernel has a plain
// form with bit for bit the same results; the vector forms exist only on x86-64
// and are chosen once per process from the processor's features. Elsewhere
// (aarch64, ...) the plain forms run, so every machine computes the same signal
// and the same pictures.
//
// KAL_VECTOR=plain or KAL_VECTOR=avx2 in the environment caps the choice, so
// the tests can run each form against the others on one machine.
#pragma once

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#define KAL_X86_KERNELS 1
#include <cpuid.h>
#else
#define KAL_X86_KERNELS 0
#endif

// A loop written with the compiler's vector extensions, compiled twice on
// x86-64 (AVX2 and the baseline) and chosen when the program is loaded. The two
// copies do the same operations in the same order; elsewhere there is one copy.
#if KAL_X86_KERNELS
#define KAL_CLONES_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define KAL_CLONES_AVX2
#endif

namespace kal::vector_dispatch {

enum class Level { plain = 0, avx2 = 1, avx512 = 2 };

// The kernels' AVX2 form is compiled for AVX2 with FMA, BMI1, BMI2 and LZCNT;
// the AVX-512 form adds AVX-512F and AVX-512VL.
inline Level machineLevel() {
#if KAL_X86_KERNELS
  __builtin_cpu_init();
  unsigned a = 0, b = 0, c = 0, d = 0;
  const bool lzcnt = __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5));
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && lzcnt;
  if (!avx2) return Level::plain;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return Level::avx512;
  return Level::avx2;
#else
  return Level::plain;
#endif
}

// The machine's level, capped by KAL_VECTOR when it names a lower one.
inline Level cappedLevel(Level machine, const char* cap) {
  if (cap == nullptr) return machine;
  if (std::strcmp(cap, "plain") == 0) return Level::plain;
  if (std::strcmp(cap, "avx2") == 0 && machine > Level::avx2) return Level::avx2;
  return machine;
}

inline Level level() {
  static const Level chosen = cappedLevel(machineLevel(), std::getenv("KAL_VECTOR"));
  return chosen;
}

inline bool useAvx2() { return level() >= Level::avx2; }
inline bool useAvx512() { return level() >= Level::avx512; }

}  // namespace kal::vector_dispatch
