// Where the runs of a row of palette indexes start, and where its pixels are 0, in AVX-512: 64 pixels
// compared with their left neighbours at a time.
#include "render/simd/kernel_declarations.h"

#if QUILLDECK_HAVE_AVX512_PATH
#include <immintrin.h>

namespace quilldeck::simd::avx512 {

QUILLDECK_TARGET_AVX512 void RunStarts(const uint8_t* row, int width, uint64_t* starts, uint64_t* zeros) {
  // Lane i - 1 moved to lane i: the left neighbours of the row's first 64 pixels.
  alignas(64) static constexpr uint8_t kLeft[64] = {
      0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
      21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
      43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
  const int words = width / 64 + 1;
  for (int k = 0; k < words; ++k) {
    const int left = width - 64 * k;  // pixels from the word's first on, 0 in the word past a full row
    const __mmask64 in = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i here = _mm512_maskz_loadu_epi8(in, row + 64 * k);
    uint64_t bits;
    if (k == 0) {
      const __m512i before = _mm512_maskz_permutexvar_epi8(in, _mm512_load_si512(kLeft), here);
      bits = _mm512_mask_cmpneq_epu8_mask(in & ~__mmask64{1}, here, before) | 1;
    } else {
      const __m512i before = _mm512_maskz_loadu_epi8(in, row + 64 * k - 1);
      bits = _mm512_mask_cmpneq_epu8_mask(in, here, before);
    }
    if (left < 64) bits |= uint64_t{1} << left;
    starts[k] = bits;
    zeros[k] = _mm512_mask_testn_epi8_mask(in, here, here);
  }
}

}  // namespace quilldeck::simd::avx512

#endif
