// The bit-mask kernels in portable code, a word at a time.
#include <algorithm>

#include "render/simd/kernel_declarations.h"

namespace quilldeck::simd::portable {
namespace {

constexpr int kBits = 64;

// The two passes of DilateSquare; kReach > 0 fixes the reach at compile time (the outline widths in
// use), so that the shifts unroll; 0 takes it from `reach`.
template <int kReach>
void DilateRows(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out) {
  if constexpr (kReach > 0) reach = kReach;
  const auto row = [words](auto* base, int y) { return base + static_cast<std::ptrdiff_t>(y) * words; };

  // Along the rows: a pixel is set when a pixel up to `reach` to its left or right is set. A shift
  // toward higher bits moves pixels to the right; the neighbouring word supplies the bits that cross.
  for (int y = 0; y < rows; ++y) {
    const uint64_t* src = row(in, y);
    uint64_t* dst = row(scratch, y);
    for (int k = 0; k < words; ++k) {
      const uint64_t here = src[k];
      const uint64_t left = k > 0 ? src[k - 1] : 0;
      const uint64_t right = k + 1 < words ? src[k + 1] : 0;
      uint64_t acc = here;
      for (int s = 1; s <= reach; ++s) {
        acc |= (here << s) | (left >> (kBits - s));
        acc |= (here >> s) | (right << (kBits - s));
      }
      dst[k] = acc;
    }
  }
  // Along the columns: OR of the rows up to `reach` above and below. The first of them is copied, so
  // every word of `out` is written before it is read.
  for (int y = 0; y < rows; ++y) {
    uint64_t* dst = row(out, y);
    const int from = std::max(y - reach, 0);
    const int to = std::min(y + reach, rows - 1);
    const uint64_t* first = row(scratch, from);
    for (int k = 0; k < words; ++k) dst[k] = first[k];
    for (int r = from + 1; r <= to; ++r) {
      const uint64_t* src = row(scratch, r);
      for (int k = 0; k < words; ++k) dst[k] |= src[k];
    }
  }
}

}  // namespace

void DilateSquare(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out) {
  switch (reach) {
    case 1:
      return DilateRows<1>(in, words, rows, reach, scratch, out);
    case 2:
      return DilateRows<2>(in, words, rows, reach, scratch, out);
    case 3:
      return DilateRows<3>(in, words, rows, reach, scratch, out);
    case 4:
      return DilateRows<4>(in, words, rows, reach, scratch, out);
    default:
      return DilateRows<0>(in, words, rows, reach, scratch, out);
  }
}

void PaintRings(const RingRows& rows) {
  for (int y = 0; y < rows.Rows; ++y) {
    const auto [glyphs, inner, outer, text, antialias, outline] = rows.Row(y);
    for (int k = 0; k < rows.Words; ++k) {
      const uint64_t o = outer[k] & (k + 1 == rows.Words ? rows.LastColumns : ~uint64_t{0});
      if (o == 0) continue;
      const uint64_t i = inner[k] & o;
      const uint64_t g = glyphs[k] & o;
      text[k] = (text[k] & ~o) | g;
      antialias[k] = (antialias[k] & ~o) | (i & ~g);
      outline[k] = (outline[k] & ~o) | (o & ~i);
    }
  }
}

}  // namespace quilldeck::simd::portable
