// DilateSquare's two passes in AVX-512 vector code, eight words at a time. Only DilateSquare calls it,
// and only after UsesVectorPath() said yes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quilldeck::detail {

// `rows` rows of `words` words each, stored one after the other, in `in`, `scratch` and `out` alike;
// 1 <= reach < 64. Writes every word of `scratch` and `out`, growing bits past the last column as the
// portable passes do (the caller clears them).
void DilateSquareVector(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out);

// One row of RingRows: the three masks' words and the three layers' words.
struct RingRow {
  const uint64_t* Glyphs;
  const uint64_t* Inner;
  const uint64_t* Outer;
  uint64_t* Text;
  uint64_t* Antialias;
  uint64_t* Outline;
};

// Rows of a line's ring masks and the rows of the three layers they are painted into: Rows rows of Words
// words from each start, the next row Stride words further on.
struct RingRows {
  const uint64_t* Glyphs = nullptr;
  const uint64_t* Inner = nullptr;
  const uint64_t* Outer = nullptr;
  std::ptrdiff_t MaskStride = 0;
  uint64_t* Text = nullptr;
  uint64_t* Antialias = nullptr;
  uint64_t* Outline = nullptr;
  std::ptrdiff_t LayerStride = 0;
  int Rows = 0;
  int Words = 0;
  uint64_t LastColumns = 0;  // what the last word of each row keeps of Outer

  RingRow Row(int y) const {
    return {Glyphs + y * MaskStride, Inner + y * MaskStride,      Outer + y * MaskStride,
            Text + y * LayerStride,  Antialias + y * LayerStride, Outline + y * LayerStride};
  }
};

// Paints the rings into the layers, eight words at a time: within Outer every earlier layer gives way,
// Glyphs take the text layer, the rest of Inner the antialias layer and the rest of Outer the outline
// layer.
void PaintRingsVector(const RingRows& rows);

}  // namespace quilldeck::detail
