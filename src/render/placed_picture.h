// A subtitle drawn for a frame of FrameWidth x FrameHeight: one or two blocks (the top and the bottom of
// the screen), each an area of the frame with either coverage planes or straight RGBA pixels, and the
// colours the coverage planes are shown in. The renderer fills it; an encoder takes it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "job/conversion_settings.h"

namespace quilldeck {

// The three colours a coverage picture is drawn in: the glyphs, the outline around them, and the edge
// between the two (the colour halfway from outline to text).
struct CoverageColors {
  Color Text = 0;
  Color Outline = 0;
  Color Edge = 0;
  bool operator==(const CoverageColors&) const = default;
};

// One block of a picture. With coverage planes, Body is the opacity of text and outline together and
// Fill how much of a pixel is text (0..255 each, row-major, Width x Height, Fill <= Body); otherwise Rgba
// holds the pixels as 0xAARRGGBB with straight (not premultiplied) alpha.
struct PictureBlock {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Fill;
  std::vector<uint8_t> Body;
  std::vector<uint32_t> Rgba;

  bool HasCoverage() const { return !Body.empty(); }
  bool operator==(const PictureBlock&) const = default;
  size_t PixelCount() const { return static_cast<size_t>(Width) * static_cast<size_t>(Height); }
};

struct PlacedPicture {
  int FrameWidth = 0;
  int FrameHeight = 0;
  std::vector<PictureBlock> Blocks;  // top block first, not overlapping; none when nothing shows
  CoverageColors Colors;

  bool SameLook(const PlacedPicture& other) const { return Blocks == other.Blocks && Colors == other.Colors; }
};

}  // namespace quilldeck
