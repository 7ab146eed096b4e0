// A rendered subtitle line as bit masks instead of pixels: for each frame row the rings reach, which
// pixels show the text, the antialias and the outline colour, the later row already painted over the
// earlier one. It holds exactly what the pixels of the band would hold, at a fraction of the memory
// traffic, so the encoder codes runs straight from it.
#pragma once

#include <cstdint>
#include <vector>

#include "render/frame_geometry.h"
#include "render/line_picture.h"

namespace quilldeck {

struct TLineLayers {
  static constexpr int kWordsPerRow = (kFrameWidth + 63) / 64;
  // The three masks of a held row follow each other in this order.
  enum Layer { kText = 0, kAntialias = 1, kOutline = 2, kLayers = 3 };

  int Width = kFrameWidth;
  int Height = 0;
  int BandTop = 0;
  int BandHeight = 0;
  // Frame rows [Top, Top + Rows) are held; every other row is all background.
  int Top = 0;
  int Rows = 0;
  // The pixel each layer paints, and the pixel of a frame row's untouched pixels.
  Pixel Background = 0;
  Pixel Colors[kLayers] = {};
  // Bit b of word k is frame column 64 k + b; bits at or past Width stay clear.
  std::vector<uint64_t> Words;

  // Null for a row that is not held.
  const uint64_t* Row(int y, Layer layer) const {
    if (y < Top || y >= Top + Rows) return nullptr;
    return Words.data() + (static_cast<size_t>(y - Top) * kLayers + layer) * kWordsPerRow;
  }
  uint64_t* Row(int y, Layer layer) {
    return Words.data() + (static_cast<size_t>(y - Top) * kLayers + layer) * kWordsPerRow;
  }
  // Holds rows [top, top + rows), every bit clear; keeps the storage of earlier lines.
  void Reset(int top, int rows) {
    Top = top;
    Rows = rows;
    Words.assign(static_cast<size_t>(rows) * kLayers * kWordsPerRow, 0);
  }
};

}  // namespace quilldeck
