// What the Blu-ray encoder takes: a subtitle drawn as one or two blocks (the top and the bottom of the
// screen), each an area of the frame with either coverage planes or straight RGBA pixels; and what it
// makes of them: objects of palette indexes.
#pragma once

#include <cstdint>
#include <vector>

#include "job/conversion_settings.h"

namespace quilldeck::bluray {

// The three colours a coverage picture is drawn in: the glyphs, the outline around them, and the edge
// between the two (the colour halfway from outline to text).
struct CoverageColors {
  Color Text = 0;
  Color Outline = 0;
  Color Edge = 0;
};

// One block of a picture. With coverage planes, Body is the opacity of text and outline together and
// Fill how much of a pixel is text (0..255 each, row-major, Width x Height); otherwise Rgba holds the
// pixels as 0xAARRGGBB with straight (not premultiplied) alpha.
struct PictureBlock {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Fill;
  std::vector<uint8_t> Body;
  std::vector<uint32_t> Rgba;

  bool HasCoverage() const { return !Body.empty(); }
  size_t PixelCount() const { return static_cast<size_t>(Width) * static_cast<size_t>(Height); }
};

// A picture of one cue: up to two blocks that do not overlap, in the colours of its coverage planes.
struct BlurayPicture {
  std::vector<PictureBlock> Blocks;
  CoverageColors Colors;
};

// One object of a display set: an area of the frame and one palette index a pixel, row-major.
struct IndexedObject {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

}  // namespace quilldeck::bluray
