// A set of frame pixels as one bit per pixel, 64 pixels to a word, and the square growth of such a set.
// The renderer grows a row's glyph pixels by 1 and by the outline width to get its two rings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quilldeck {

// Bits [from, to) of a mask word, 0 <= from <= to <= 64.
constexpr uint64_t BitRange(int from, int to) {
  const uint64_t upper = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upper & ~((uint64_t{1} << from) - 1);
}

// A rectangle of frame pixels; Right and Bottom are exclusive.
struct PixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  PixelRect Grown(int by) const { return {Left - by, Top - by, Right + by, Bottom + by}; }
  PixelRect Shifted(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  PixelRect Intersected(const PixelRect& o) const {
    PixelRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                std::min(Bottom, o.Bottom)};
    return r.Empty() ? PixelRect{} : r;
  }
  PixelRect United(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
            std::max(Bottom, o.Bottom)};
  }
};

// Bit j of word k of a mask row is frame pixel Area.Left + 64 k + j of that row. Bits past Area.Right are
// always clear. The word storage is kept between uses, so a warmed-up mask does not allocate.
class BitMask {
 public:
  static constexpr int kBitsPerWord = 64;

  // Covers `area` with every bit clear.
  void Reset(const PixelRect& area);
  // The same area as `other`, every bit clear.
  void ResetLike(const BitMask& other) { Reset(other.area_); }
  // The same area as `other`, bits left as they are: for a caller that writes every word.
  void ResizeLike(const BitMask& other) { Resize(other.area_); }

  const PixelRect& Area() const { return area_; }
  int WordsPerRow() const { return words_per_row_; }
  uint64_t* Row(int row) { return words_.data() + static_cast<size_t>(row) * words_per_row_; }
  const uint64_t* Row(int row) const { return words_.data() + static_cast<size_t>(row) * words_per_row_; }

  // Frame coordinates; false outside the area.
  bool Test(int x, int y) const;
  // Sets the pixels of `rect` (frame coordinates) that lie inside the area.
  void SetRect(const PixelRect& rect);
  // ORs 8 pixels, bit i = pixel x + i, into row y (frame coordinates), clipped to the area.
  void OrByte(int x, int y, uint8_t bits);

 private:
  void Resize(const PixelRect& area);

  PixelRect area_;
  int words_per_row_ = 0;
  std::vector<uint64_t> words_;
};

// `out` := every pixel of `in`'s area that lies within `reach` (in x and in y, a square) of a pixel of
// `in`. `scratch` holds the pass along the rows. Pixels of `in` closer than `reach` to the area's edge
// grow only as far as the edge: callers leave a margin of `reach` clear pixels. 0 <= reach < 64.
void DilateSquare(const BitMask& in, int reach, BitMask& scratch, BitMask& out);

}  // namespace quilldeck
