// One rendered subtitle: the whole frame, 32 bits a pixel, bytes blue, green, red and a fourth that
// carries nothing, plus the band of rows the encoder takes.
#pragma once

#include <cstdint>
#include <vector>

#include "job/conversion_settings.h"

namespace quilldeck {

// A pixel as a little-endian 32-bit word: 0xXXRRGGBB, so its bytes in memory are B, G, R, X.
using Pixel = uint32_t;

constexpr Pixel PixelFromColor(Color c) {
  return 0xFF000000u | (Pixel(RedOf(c)) << 16) | (Pixel(GreenOf(c)) << 8) | Pixel(BlueOf(c));
}
// Red, green and blue of a pixel as a colour value (the fourth byte ignored).
constexpr Color ColorFromPixel(Pixel p) {
  return MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

struct TLinePicture {
  int Width = 0;
  int Height = 0;
  std::vector<Pixel> Pixels;  // row y starts at y * Width
  int BandTop = 0;
  int BandHeight = 0;

  void Resize(int width, int height) {
    Width = width;
    Height = height;
    Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  }
  Pixel* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }
  const Pixel* Row(int y) const {
    return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width);
  }
};

}  // namespace quilldeck
