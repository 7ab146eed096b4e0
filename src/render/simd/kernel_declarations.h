// The two forms of each kernel, for kernels.cpp to put into its tables. Only this folder includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/simd/kernels.h"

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
// is reached only through the vector table, which exists only where the processor runs it.
#if QUILLDECK_HAVE_AVX512_PATH
#define QUILLDECK_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt")))
#else
#define QUILLDECK_TARGET_AVX512
#endif

namespace quilldeck::simd {

namespace portable {
void DilateSquare(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out);
void PaintRings(const RingRows& rows);
size_t CodeLayerRow(const uint64_t* text, const uint64_t* antialias, const uint64_t* outline,
                    const uint64_t (*planes)[4], uint8_t* out);
void CoverageIndexes(const uint8_t* fill, const uint8_t* body, size_t count, uint8_t* out);
void RunStarts(const uint8_t* row, int width, uint64_t* starts, uint64_t* zeros);
}  // namespace portable

#if QUILLDECK_HAVE_AVX512_PATH
namespace avx512 {
void DilateSquare(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out);
void PaintRings(const RingRows& rows);
size_t CodeLayerRow(const uint64_t* text, const uint64_t* antialias, const uint64_t* outline,
                    const uint64_t (*planes)[4], uint8_t* out);
void CoverageIndexes(const uint8_t* fill, const uint8_t* body, size_t count, uint8_t* out);
void RunStarts(const uint8_t* row, int width, uint64_t* starts, uint64_t* zeros);
}  // namespace avx512
#endif

}  // namespace quilldeck::simd
