#pragma once
// What the x86-64 versions of the scan's searches need of the processor beyond SSE2.

namespace vexa::x86_64 {

// AVX2 with the bit instructions of BMI1 and POPCNT (most processors made since 2013).
inline bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace vexa::x86_64
