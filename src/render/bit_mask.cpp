#include "render/bit_mask.h"

#include <algorithm>
#include <cassert>

#include "render/bit_mask_vector.h"

namespace quilldeck {

namespace {

constexpr int kBits = BitMask::kBitsPerWord;

// Bits [from, to) of a word, 0 <= from < to <= 64.
uint64_t BitRange(int from, int to) {
  const uint64_t upper = to >= kBits ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upper & ~((uint64_t{1} << from) - 1);
}

}  // namespace

void BitMask::Reset(const PixelRect& area) {
  Resize(area);
  std::fill(words_.begin(), words_.end(), 0);
}

void BitMask::Resize(const PixelRect& area) {
  area_ = area.Empty() ? PixelRect{} : area;
  words_per_row_ = (area_.Width() + kBits - 1) / kBits;
  words_.resize(static_cast<size_t>(words_per_row_) * static_cast<size_t>(area_.Height()));
}

bool BitMask::Test(int x, int y) const {
  if (!area_.Contains(x, y)) return false;
  const int bit = x - area_.Left;
  return (Row(y - area_.Top)[bit / kBits] >> (bit % kBits)) & 1;
}

void BitMask::SetRect(const PixelRect& rect) {
  const PixelRect r = rect.Intersected(area_);
  if (r.Empty()) return;
  const int first = r.Left - area_.Left;
  const int last = r.Right - area_.Left;  // exclusive
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint64_t* row = Row(y - area_.Top);
    for (int word = first / kBits; word * kBits < last; ++word) {
      const int from = std::max(first - word * kBits, 0);
      const int to = std::min(last - word * kBits, kBits);
      row[word] |= BitRange(from, to);
    }
  }
}

void BitMask::OrByte(int x, int y, uint8_t bits) {
  if (bits == 0 || y < area_.Top || y >= area_.Bottom) return;
  int bit = x - area_.Left;
  uint32_t b = bits;
  if (bit < 0) {
    if (bit <= -8) return;
    b >>= -bit;
    bit = 0;
  }
  const int width = area_.Width();
  if (bit >= width) return;
  if (width - bit < 8) b &= (1u << (width - bit)) - 1;
  uint64_t* row = Row(y - area_.Top);
  const int word = bit / kBits;
  const int shift = bit % kBits;
  row[word] |= uint64_t{b} << shift;
  // The byte straddles two words; the second exists because its pixels lie inside the area.
  if (shift > kBits - 8 && (b >> (kBits - shift)) != 0) row[word + 1] |= uint64_t{b} >> (kBits - shift);
}

namespace {

// The two passes of DilateSquare; kReach > 0 fixes the reach at compile time (the outline widths in
// use), so that the shifts unroll; 0 takes it from `reach`.
template <int kReach>
void DilateRows(const BitMask& in, int reach, BitMask& scratch, BitMask& out) {
  if constexpr (kReach > 0) reach = kReach;
  const int words = in.WordsPerRow();
  const int rows = in.Area().Height();

  // Along the rows: a pixel is set when a pixel up to `reach` to its left or right is set. A shift
  // toward higher bits moves pixels to the right; the neighbouring word supplies the bits that cross.
  for (int y = 0; y < rows; ++y) {
    const uint64_t* src = in.Row(y);
    uint64_t* dst = scratch.Row(y);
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
    uint64_t* dst = out.Row(y);
    const int from = std::max(y - reach, 0);
    const int to = std::min(y + reach, rows - 1);
    const uint64_t* first = scratch.Row(from);
    for (int k = 0; k < words; ++k) dst[k] = first[k];
    for (int r = from + 1; r <= to; ++r) {
      const uint64_t* src = scratch.Row(r);
      for (int k = 0; k < words; ++k) dst[k] |= src[k];
    }
  }
}

void DilateRowsPortable(const BitMask& in, int reach, BitMask& scratch, BitMask& out) {
  switch (reach) {
    case 1:
      DilateRows<1>(in, reach, scratch, out);
      break;
    case 2:
      DilateRows<2>(in, reach, scratch, out);
      break;
    case 3:
      DilateRows<3>(in, reach, scratch, out);
      break;
    case 4:
      DilateRows<4>(in, reach, scratch, out);
      break;
    default:
      DilateRows<0>(in, reach, scratch, out);
      break;
  }
}

}  // namespace

void DilateSquare(const BitMask& in, int reach, BitMask& scratch, BitMask& out, SimdPath path) {
  assert(reach >= 0 && reach < kBits);
  // Both passes write every word of their output, so neither needs clearing first.
  scratch.ResizeLike(in);
  out.ResizeLike(in);
  const int words = in.WordsPerRow();
  const int rows = in.Area().Height();
  if (words == 0 || rows == 0) return;

  if (reach > 0 && UsesVectorPath(path)) {
    detail::DilateSquareVector(in.Row(0), words, rows, reach, scratch.Row(0), out.Row(0));
  } else {
    DilateRowsPortable(in, reach, scratch, out);
  }
  // Bits that grew past the area's right edge stand for no pixel; keep them clear.
  const int tail = in.Area().Width() % kBits;
  if (tail != 0) {
    const uint64_t keep = BitRange(0, tail);
    for (int y = 0; y < rows; ++y) out.Row(y)[words - 1] &= keep;
  }
}

}  // namespace quilldeck
