// The palette indexes of smooth coverage in AVX-512: 32 pixels at a time in 16-bit lanes.
#include "render/simd/kernel_declarations.h"

#if QUILLDECK_HAVE_AVX512_PATH
#include <immintrin.h>

namespace quilldeck::simd::avx512 {

namespace {

// x / 255 in each lane, for 0 <= x < 65535: (x + 1 + (x >> 8)) >> 8.
QUILLDECK_TARGET_AVX512 inline __m512i Div255(__m512i x) {
  const __m512i one = _mm512_set1_epi16(1);
  return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(x, one), _mm512_srli_epi16(x, 8)), 8);
}

}  // namespace

QUILLDECK_TARGET_AVX512 void CoverageIndexes(const uint8_t* fill, const uint8_t* body, size_t count,
                                             uint8_t* out) {
  const __m512i half = _mm512_set1_epi16(127);
  const __m512i fill_steps = _mm512_set1_epi16(kCoverageFillSteps - 1);
  const __m512i one = _mm512_set1_epi16(1);
  const __m512i clear = _mm512_set1_epi16(kClearIndex);
  static_assert(kCoverageOpacitySteps == 16, "the opacity step is shifted into place by four bits");
  for (size_t i = 0; i < count; i += 32) {
    const size_t left = count - i;
    const __mmask32 in = left >= 32 ? ~__mmask32{0} : (__mmask32{1} << left) - 1;
    const __m512i f = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(in, fill + i));
    const __m512i b = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(in, body + i));
    const __m512i opacity = Div255(_mm512_add_epi16(_mm512_slli_epi16(b, 4), half));
    const __m512i text = Div255(_mm512_add_epi16(_mm512_mullo_epi16(f, fill_steps), half));
    const __m512i index = _mm512_sub_epi16(_mm512_add_epi16(_mm512_slli_epi16(text, 4), opacity), one);
    const __mmask32 none = _mm512_cmpeq_epi16_mask(opacity, _mm512_setzero_si512());
    // The zero-masking narrowing: the plain one starts from an undefined vector, which GCC 12 reports
    // as maybe uninitialized.
    const __m256i bytes = _mm512_maskz_cvtepi16_epi8(in, _mm512_mask_mov_epi16(index, none, clear));
    _mm256_mask_storeu_epi8(out + i, in, bytes);
  }
}

}  // namespace quilldeck::simd::avx512

#endif
