// Routines with an AVX-512 form choose it here: the vector form runs only where the processor and the
// system support AVX-512 F, BW, VL, VBMI and VBMI2, and the portable form everywhere else. Both forms
// give the same results, and tests run both.
#pragma once

namespace quilldeck {

enum class SimdPath { kBest, kPortable, kVector };

// kPortable and kBest always are; kVector where the processor has AVX-512 with VBMI2.
bool SimdPathAvailable(SimdPath path);
// Whether `path` runs the vector form: only where it is available, for kVector, and for kBest unless
// the portable forms are preferred. A kVector that is not available runs the portable form.
bool UsesVectorPath(SimdPath path);
// Makes kBest take the portable forms. Meant to be set once, before any work starts.
void PreferPortablePaths(bool portable);

}  // namespace quilldeck

// Whether the vector forms are built at all: on x86-64 with GCC or Clang, unless the build sets
// QUILLDECK_HAVE_AVX512_PATH to 0.
#ifndef QUILLDECK_HAVE_AVX512_PATH
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLDECK_HAVE_AVX512_PATH 1
#else
#define QUILLDECK_HAVE_AVX512_PATH 0
#endif
#endif

// Marks a function built for AVX-512; the rest of the program stays baseline x86-64. Such a function
// runs only after UsesVectorPath() said yes.
#if QUILLDECK_HAVE_AVX512_PATH
#define QUILLDECK_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt")))
#else
#define QUILLDECK_TARGET_AVX512
#endif
