// The inner loops that have an AVX-512 form: the square dilation of bit masks, the painting of a row's
// rings into the layers, the run coding of one row of layer masks, the palette indexes of smooth
// coverage, and where the runs of a row of palette indexes start. One table of function pointers
// holds them, chosen once at start-up for the processor in use; the portable table has the same
// contract, writes the same bytes and runs everywhere. Nothing outside this folder names a form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/frame_geometry.h"

namespace quilldeck::test {
class PortableKernelsScope;
}  // namespace quilldeck::test

namespace quilldeck::simd {

// A DVD frame row: 720 pixels, 12 words of 64 mask bits.
inline constexpr int kRowPixels = kFrameWidth;
inline constexpr int kRowWords = (kRowPixels + 63) / 64;

// A run's code word is its length shifted past the 2-bit pixel value; one word codes up to 255 pixels.
inline constexpr int kValueBits = 2;
inline constexpr unsigned kMaxCodedRun = 255;
// Nibbles of the code word of a run of 0..255 pixels: 1 up to 3 pixels, 2 up to 15, 3 up to 63, else 4.
constexpr unsigned CodeNibbles(unsigned length) {
  return length <= 3 ? 1 : length <= 15 ? 2 : length <= 63 ? 3 : 4;
}
// The end-of-line code: a zero byte pair after the row's pad nibble.
inline constexpr size_t kEndOfLineBytes = 2;
// A coded row is never longer than one nibble per coded pixel, plus the pad nibble and end-of-line code.
inline constexpr size_t kMaxRowBytes = kRowPixels / 2 + kEndOfLineBytes;

// Steps of the smooth coverage palette: 15 from outline to text, each in 16 of opacity.
inline constexpr int kCoverageFillSteps = 15;
inline constexpr int kCoverageOpacitySteps = 16;
inline constexpr uint8_t kClearIndex = 0xFF;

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

struct Kernels {
  const char* Name;

  // DilateSquare's two passes over `rows` rows of `words` words each, stored one after the other, in
  // `in`, `scratch` and `out` alike; 1 <= reach < 64. Writes every word of `scratch` and `out`, growing
  // bits past the last column (the caller clears them).
  void (*DilateSquare)(const uint64_t* in, int words, int rows, int reach, uint64_t* scratch, uint64_t* out);

  // Paints the rings into the layers: within Outer every earlier layer gives way, Glyphs take the text
  // layer, the rest of Inner the antialias layer and the rest of Outer the outline layer.
  void (*PaintRings)(const RingRows& rows);

  // Codes one row of layer masks (kRowWords words each of text, antialias and outline) into `out`: the
  // row's code words, the pad nibble and the end-of-line code. `planes` gives, for the background, text,
  // antialias and outline in that order, four words that are all ones or all zero: colour class bit 0,
  // class bit 1, pixel value bit 0, value bit 1. Layers of equal colour share a class, and a run breaks
  // wherever the class changes. Pixel 0 only opens the first run; pixel 719 is one more pixel of the last
  // run. Writes exactly the bytes it returns, at most kMaxRowBytes.
  size_t (*CodeLayerRow)(const uint64_t* text, const uint64_t* antialias, const uint64_t* outline,
                         const uint64_t (*planes)[4], uint8_t* out);

  // The palette index of each of `count` pixels of text coverage `fill` and opacity `body` (0..255):
  // opacity in kCoverageOpacitySteps steps and text in kCoverageFillSteps, each rounded to the nearest,
  // index fill step * kCoverageOpacitySteps + opacity step - 1, and kClearIndex where the opacity step
  // is 0. Writes `count` bytes of `out`.
  void (*CoverageIndexes)(const uint8_t* fill, const uint8_t* body, size_t count, uint8_t* out);

  // Marks where the runs of a row of `width` >= 1 bytes start: bit x of `starts` (bit x % 64 of word
  // x / 64) is set for x == 0, for 0 < x < width where row[x] != row[x - 1], and for x == width, so that
  // every run ends at a mark; bit x of `zeros` is set for x < width where row[x] == 0. Writes width / 64
  // + 1 words of each, every bit past `width` clear.
  void (*RunStarts)(const uint8_t* row, int width, uint64_t* starts, uint64_t* zeros);
};

// The table in use: the vector one where the processor has it.
const Kernels& ActiveKernels();
// The portable table, on every processor.
const Kernels& PortableKernels();
// The AVX-512 table (F, BW, VL, VBMI, VBMI2), or null where the processor or the build lacks it.
const Kernels* VectorKernels();

// The one way to make ActiveKernels() the portable table: the test library's PortableKernelsScope
// (tests/support) runs whole conversions on it to hold their bytes against the vector table's, which
// only a switch behind every kernel call can do. Nothing in the programs calls it.
class KernelChoice {
  friend class test::PortableKernelsScope;
  static void UsePortable(bool portable);
};

}  // namespace quilldeck::simd
