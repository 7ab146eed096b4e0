// The layer run coder in AVX-512: sixteen runs at a time.
#include <initializer_list>

#include "render/simd/kernel_declarations.h"

#if QUILLDECK_HAVE_AVX512_PATH
#include <immintrin.h>

namespace quilldeck::simd::avx512 {

namespace {

// Room for a row's nibbles, one per byte: every nibble of the longest row, plus one full vector store
// past them.
constexpr size_t kNibbleRoom = 2 * kMaxRowBytes + 64 + 8;
// Runs of a row: one per coded column at most, three more where runs over 255 pixels are split, and
// the slack of one vector store.
constexpr int kRunRoom = kRowPixels + 4 + 64;
// The zero-masking forms are used throughout: the unmasked ones start from an undefined vector, which
// GCC 12 reports as maybe uninitialized.
constexpr __mmask8 kAll8 = 0xFF;
constexpr __mmask32 kAll32 = ~__mmask32{0};
constexpr __mmask64 kAll64 = ~__mmask64{0};

QUILLDECK_TARGET_AVX512 inline unsigned Count(uint64_t bits) {
  return static_cast<unsigned>(__builtin_popcountll(bits));
}

// A row's runs: first column, value and length of each, and their count.
struct RowRuns {
  alignas(64) uint16_t positions[kRunRoom];
  alignas(64) uint8_t values[kRunRoom];
  alignas(64) uint8_t lengths[kRunRoom];
  unsigned count = 0;
};

// Gathers the runs that `starts` opens (see CodeRuns) by compressing the columns under the start bits.
// Returns false, with the runs' positions gathered but their lengths not, when a run is longer than one
// code word.
QUILLDECK_TARGET_AVX512 bool GatherRuns(const uint64_t* starts, const uint64_t* value_low,
                                        const uint64_t* value_high, unsigned first_value, RowRuns& runs) {
  runs.positions[0] = 1;
  runs.values[0] = static_cast<uint8_t>(first_value);
  unsigned count = 1;
  const __m512i columns = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,  //
                                           15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i ones = _mm512_set1_epi8(1), twos = _mm512_set1_epi8(2);
  for (int k = 0; k < kRowWords; ++k) {
    const uint64_t bits = starts[k];
    if (bits == 0) continue;
    const __m512i column_values = _mm512_or_si512(_mm512_maskz_mov_epi8(value_low[k], ones),
                                                  _mm512_maskz_mov_epi8(value_high[k], twos));
    _mm512_storeu_si512(runs.values + count, _mm512_maskz_compress_epi8(bits, column_values));
    const __m512i low_columns = _mm512_add_epi16(columns, _mm512_set1_epi16(static_cast<short>(64 * k)));
    const __m512i high_columns = _mm512_add_epi16(low_columns, _mm512_set1_epi16(32));
    const auto low_bits = static_cast<__mmask32>(bits), high_bits = static_cast<__mmask32>(bits >> 32);
    _mm512_storeu_si512(runs.positions + count, _mm512_maskz_compress_epi16(low_bits, low_columns));
    _mm512_storeu_si512(runs.positions + count + Count(low_bits),
                        _mm512_maskz_compress_epi16(high_bits, high_columns));
    count += Count(bits);
  }
  runs.positions[count] = kRowPixels;
  runs.count = count;

  // Lengths as bytes.
  bool long_run = false;
  const __m512i most = _mm512_set1_epi16(kMaxCodedRun);
  for (unsigned i = 0; i < count; i += 32) {
    const __m512i length =
        _mm512_sub_epi16(_mm512_loadu_si512(runs.positions + i + 1), _mm512_loadu_si512(runs.positions + i));
    const unsigned left = count - i;
    const __mmask32 valid = left >= 32 ? kAll32 : static_cast<__mmask32>((uint32_t{1} << left) - 1);
    long_run |= _mm512_mask_cmpgt_epu16_mask(valid, length, most) != 0;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(runs.lengths + i),
                        _mm512_maskz_cvtepi16_epi8(kAll32, length));
  }
  return !long_run;
}

// The code words of a row's runs, one nibble per byte, and their count. The first run opens at column 1
// with `first_value`; bit x of `starts` opens a run at column x (2..718 only), whose value is bit x of
// `value_high`:`value_low`; the last run takes every column up to 720. `nibbles` has
// kNibbleRoom bytes; those past the count are left undefined.
QUILLDECK_TARGET_AVX512 size_t CodeRuns(const uint64_t* starts, const uint64_t* value_low,
                                        const uint64_t* value_high, unsigned first_value, uint8_t* nibbles) {
  RowRuns runs;
  if (!GatherRuns(starts, value_low, value_high, first_value, runs)) {
    // A run longer than one code word is coded as full 255-pixel words and then the rest: the same as
    // runs of one value that start 255 pixels apart. Start bits 255, 510... into each long run (column
    // 719 at most) make it so; every column of a run has the run's value.
    alignas(64) uint64_t split[kRowWords];
    for (int k = 0; k < kRowWords; ++k) split[k] = starts[k];
    for (unsigned i = 0; i < runs.count; ++i) {
      for (unsigned x = runs.positions[i] + kMaxCodedRun; x < runs.positions[i + 1]; x += kMaxCodedRun) {
        split[x / 64] |= uint64_t{1} << (x % 64);
      }
    }
    GatherRuns(split, value_low, value_high, first_value, runs);
  }
  const unsigned count_runs = runs.count;
  const uint8_t* lengths = runs.lengths;
  const uint8_t* run_values = runs.values;

  // 3. Code words, sixteen runs to a vector: four bytes per run hold the word's nibbles with up to
  // three leading zero nibbles, and a compress keeps the nibbles that the run's length class writes.
  // The word is length x 4 + value: nibbles (length >> 6), (length >> 2) & 15 and (length & 3) x 4 +
  // value after the always-zero first one; a word has 4 nibbles from 64 pixels, 3 from 16, 2 from 4.
  const __m512i spread = _mm512_set_epi8(15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12,  //
                                         11, 11, 11, 11, 10, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8,          //
                                         7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4,                  //
                                         3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  // Per byte of a run's four: the shortest run that writes that nibble (64, 16, 4, then every run).
  const __m512i shortest = _mm512_set1_epi32(0x00041040);
  const __m512i two_bits = _mm512_set1_epi8(0x03), four_bits = _mm512_set1_epi8(0x0F);
  constexpr __mmask64 kSecond = 0x2222222222222222, kThird = 0x4444444444444444, kFourth = 0x8888888888888888;
  size_t count = 0;
  for (unsigned i = 0; i < count_runs; i += 16) {
    const __m512i length = _mm512_maskz_permutexvar_epi8(
        kAll64, spread,
        _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths + i))));
    const __m512i value = _mm512_maskz_permutexvar_epi8(
        kAll64, spread,
        _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run_values + i))));
    // Shifts of 16-bit lanes, masked down to bits that came from the same byte.
    const __m512i second = _mm512_and_si512(_mm512_srli_epi16(length, 6), two_bits);
    const __m512i third = _mm512_and_si512(_mm512_srli_epi16(length, 2), four_bits);
    const __m512i fourth = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(length, two_bits), 2), value);
    __m512i word = _mm512_maskz_mov_epi8(kSecond, second);
    word = _mm512_mask_blend_epi8(kThird, word, third);
    word = _mm512_mask_blend_epi8(kFourth, word, fourth);
    const unsigned left = count_runs - i;
    const __mmask64 valid = left >= 16 ? kAll64 : (uint64_t{1} << (4 * left)) - 1;
    const __mmask64 keep = _mm512_mask_cmpge_epu8_mask(valid, length, shortest);
    _mm512_storeu_si512(nibbles + count, _mm512_maskz_compress_epi8(keep, word));
    count += Count(keep);
  }
  return count;
}

}  // namespace

QUILLDECK_TARGET_AVX512 size_t CodeLayerRow(const uint64_t* text, const uint64_t* antialias,
                                            const uint64_t* outline, const uint64_t (*planes)[4],
                                            uint8_t* out) {
  // 1. Run starts and value planes of the twelve words, eight words to a vector. Column x starts a run
  // when its colour class differs from column x - 1's; each word takes its carry from the word before.
  alignas(64) uint64_t starts[16], value_low[16], value_high[16];
  __m512i plane_source[4][4];
  for (int s = 0; s < 4; ++s) {
    for (int p = 0; p < 4; ++p) plane_source[s][p] = _mm512_set1_epi64(static_cast<long long>(planes[s][p]));
  }
  __m512i before[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
  for (int k = 0; k < kRowWords; k += 8) {
    const __mmask8 words = k + 8 <= kRowWords ? 0xFF : static_cast<__mmask8>((1u << (kRowWords - k)) - 1);
    const __m512i t = _mm512_maskz_loadu_epi64(words, text + k);
    const __m512i a = _mm512_maskz_loadu_epi64(words, antialias + k);
    const __m512i o = _mm512_maskz_loadu_epi64(words, outline + k);
    const __m512i sources[4] = {_mm512_ternarylogic_epi64(t, a, o, 0x01), t, a,
                                o};  // 0x01: none of the three
    __m512i plane[4];
    for (int p = 0; p < 4; ++p) {
      plane[p] = _mm512_setzero_si512();
      for (int s = 0; s < 4; ++s) {
        plane[p] = _mm512_ternarylogic_epi64(plane[p], sources[s], plane_source[s][p], 0xF8);  // a | (b & c)
      }
    }
    __m512i start = _mm512_setzero_si512();
    for (int p = 0; p < 2; ++p) {
      const __m512i previous_word = _mm512_maskz_alignr_epi64(kAll8, plane[p], before[p], 7);
      const __m512i previous_column = _mm512_shldi_epi64(plane[p], previous_word, 1);
      start = _mm512_ternarylogic_epi64(start, plane[p], previous_column, 0xF6);  // a | (b ^ c)
      before[p] = plane[p];
    }
    _mm512_store_si512(starts + k, start);
    _mm512_store_si512(value_low + k, plane[2]);
    _mm512_store_si512(value_high + k, plane[3]);
  }
  // Pixel 0 is never coded: its colour only opens the first run, at column 1. A run starting at column 1
  // leaves that first run empty, and pixel 1's value opens the row instead. Pixel 719 is coded by the
  // last run's extra pixel, so no run starts after column 718.
  const unsigned first = (starts[0] & 2) != 0 ? 1 : 0;
  const unsigned first_value =
      static_cast<unsigned>(((value_high[0] >> first) & 1) << 1 | ((value_low[0] >> first) & 1));
  starts[0] &= ~uint64_t{3};
  constexpr int kLastCoded = kRowPixels - 2;
  starts[kLastCoded / 64] &= (uint64_t{2} << (kLastCoded % 64)) - 1;
  // Pixel 719 takes the last run's value whatever its own: a last run split 255 pixels at a time may
  // start its last piece there, and the piece's value is read from that column.
  constexpr int kWord = kLastCoded / 64, kBit = kLastCoded % 64;
  for (uint64_t* plane : {value_low, value_high}) {
    plane[kWord] = (plane[kWord] & ~(uint64_t{2} << kBit)) | ((plane[kWord] >> kBit & 1) << (kBit + 1));
  }

  // 2. The code words, then the pad nibble that ends the row on a byte and the end-of-line code: zero
  // nibbles. The nibbles go out packed in pairs, high nibble first.
  alignas(64) uint8_t nibbles[kNibbleRoom];
  const size_t coded = CodeRuns(starts, value_low, value_high, first_value, nibbles);
  _mm512_storeu_si512(nibbles + coded, _mm512_setzero_si512());
  const size_t bytes = (coded + 1) / 2 + kEndOfLineBytes;
  const __m512i high_low = _mm512_set1_epi16(0x0110);  // byte pairs (16, 1)
  for (size_t i = 0; i < bytes; i += 32) {
    const __m512i pairs = _mm512_maddubs_epi16(_mm512_loadu_si512(nibbles + 2 * i), high_low);
    const size_t left = bytes - i;
    const __mmask32 store = left >= 32 ? kAll32 : static_cast<__mmask32>((uint32_t{1} << left) - 1);
    _mm256_mask_storeu_epi8(out + i, store, _mm512_maskz_cvtepi16_epi8(kAll32, pairs));
  }
  return bytes;
}

}  // namespace quilldeck::simd::avx512

#endif
