// The bit-mask kernels in AVX-512, eight words at a time.
#include "render/simd/kernel_declarations.h"

#if QUILLDECK_HAVE_AVX512_PATH
#include <immintrin.h>

namespace quilldeck::simd::avx512 {

namespace {

constexpr int kLanes = 8;

QUILLDECK_TARGET_AVX512 inline __mmask8 LanesFrom(int k, int words) {
  const int left = words - k;
  return left >= kLanes ? __mmask8{0xFF} : left <= 0 ? __mmask8{0} : static_cast<__mmask8>((1u << left) - 1);
}

}  // namespace

QUILLDECK_TARGET_AVX512 void DilateSquare(const uint64_t* in, int words, int rows, int reach,
                                          uint64_t* scratch, uint64_t* out) {
  // Along the rows: a pixel is set when a pixel up to `reach` to its left or right is set. Each lane
  // takes the bits that cross from the word before and the word after by a funnel shift.
  for (int y = 0; y < rows; ++y) {
    const uint64_t* src = in + static_cast<ptrdiff_t>(y) * words;
    uint64_t* dst = scratch + static_cast<ptrdiff_t>(y) * words;
    __m512i before = _mm512_setzero_si512();
    __m512i here = _mm512_maskz_loadu_epi64(LanesFrom(0, words), src);
    for (int k = 0; k < words; k += kLanes) {
      const __m512i after = k + kLanes < words
                                ? _mm512_maskz_loadu_epi64(LanesFrom(k + kLanes, words), src + k + kLanes)
                                : _mm512_setzero_si512();
      const __m512i left = _mm512_maskz_alignr_epi64(0xFF, here, before, kLanes - 1);  // word k - 1
      const __m512i right = _mm512_maskz_alignr_epi64(0xFF, after, here, 1);           // word k + 1
      __m512i grown = here;
      for (int s = 1; s <= reach; ++s) {
        const __m512i by = _mm512_set1_epi64(s);
        // grown | (here << s, with left's top bits) | (here >> s, with right's low bits)
        grown = _mm512_ternarylogic_epi64(grown, _mm512_shldv_epi64(here, left, by),
                                          _mm512_shrdv_epi64(here, right, by), 0xFE);
      }
      _mm512_mask_storeu_epi64(dst + k, LanesFrom(k, words), grown);
      before = here;
      here = after;
    }
  }
  // Along the columns: the OR of the rows up to `reach` above and below.
  for (int y = 0; y < rows; ++y) {
    const int from = y - reach > 0 ? y - reach : 0;
    const int to = y + reach < rows - 1 ? y + reach : rows - 1;
    uint64_t* dst = out + static_cast<ptrdiff_t>(y) * words;
    for (int k = 0; k < words; k += kLanes) {
      const __mmask8 lanes = LanesFrom(k, words);
      __m512i grown = _mm512_maskz_loadu_epi64(lanes, scratch + static_cast<ptrdiff_t>(from) * words + k);
      for (int r = from + 1; r <= to; ++r) {
        grown = _mm512_or_si512(
            grown, _mm512_maskz_loadu_epi64(lanes, scratch + static_cast<ptrdiff_t>(r) * words + k));
      }
      _mm512_mask_storeu_epi64(dst + k, lanes, grown);
    }
  }
}

QUILLDECK_TARGET_AVX512 void PaintRings(const RingRows& rows) {
  const int words = rows.Words;
  for (int y = 0; y < rows.Rows; ++y) {
    const auto [glyphs, inner, outer, text, antialias, outline] = rows.Row(y);
    for (int k = 0; k < words; k += kLanes) {
      const __mmask8 lanes = LanesFrom(k, words);
      __m512i o = _mm512_maskz_loadu_epi64(lanes, outer + k);
      if (k + kLanes >= words) {
        // The row's last word is lane words - 1 - k of this vector.
        const __m512i keep =
            _mm512_mask_set1_epi64(_mm512_set1_epi64(-1), static_cast<__mmask8>(1u << (words - 1 - k)),
                                   static_cast<long long>(rows.LastColumns));
        o = _mm512_and_si512(o, keep);
      }
      const __m512i i = _mm512_and_si512(_mm512_maskz_loadu_epi64(lanes, inner + k), o);
      const __m512i g = _mm512_and_si512(_mm512_maskz_loadu_epi64(lanes, glyphs + k), o);
      // layer := (layer & ~o) | paint; 0x30 is a & ~b.
      const __m512i t = _mm512_maskz_loadu_epi64(lanes, text + k);
      const __m512i a = _mm512_maskz_loadu_epi64(lanes, antialias + k);
      const __m512i l = _mm512_maskz_loadu_epi64(lanes, outline + k);
      _mm512_mask_storeu_epi64(text + k, lanes, _mm512_ternarylogic_epi64(t, o, g, 0xBA));
      _mm512_mask_storeu_epi64(
          antialias + k, lanes,
          _mm512_ternarylogic_epi64(a, o, _mm512_ternarylogic_epi64(i, g, g, 0x30), 0xBA));
      _mm512_mask_storeu_epi64(
          outline + k, lanes,
          _mm512_ternarylogic_epi64(l, o, _mm512_ternarylogic_epi64(o, i, i, 0x30), 0xBA));
    }
  }
}

}  // namespace quilldeck::simd::avx512

#endif
