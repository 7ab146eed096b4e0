#include "render/bit_mask.h"

#include <algorithm>
#include <cassert>

#include "render/simd/kernels.h"

namespace quilldeck {

namespace {

constexpr int kBits = BitMask::kBitsPerWord;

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

void DilateSquare(const BitMask& in, int reach, BitMask& scratch, BitMask& out) {
  assert(reach >= 0 && reach < kBits);
  // Both passes write every word of their output, so neither needs clearing first.
  scratch.ResizeLike(in);
  out.ResizeLike(in);
  const int words = in.WordsPerRow();
  const int rows = in.Area().Height();
  if (words == 0 || rows == 0) return;

  // The vector kernels need a reach of at least 1; growing by 0 is a copy either way.
  const simd::Kernels& kernels = reach > 0 ? simd::ActiveKernels() : simd::PortableKernels();
  kernels.DilateSquare(in.Row(0), words, rows, reach, scratch.Row(0), out.Row(0));
  // Bits that grew past the area's right edge stand for no pixel; keep them clear.
  const int tail = in.Area().Width() % kBits;
  if (tail != 0) {
    const uint64_t keep = BitRange(0, tail);
    for (int y = 0; y < rows; ++y) out.Row(y)[words - 1] &= keep;
  }
}

}  // namespace quilldeck
