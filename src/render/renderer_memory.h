// The working memory a Renderer keeps for its layout and drawing code. Only the code in src/render reads
// it.
#pragma once

#include <vector>

#include "render/bit_mask.h"
#include "render/block_layout.h"
#include "render/line_wrap.h"

namespace quilldeck {

// Working masks of one row: its glyph pixels and the rings grown from them.
struct RingMasks {
  BitMask Shaped;  // the glyphs as shaped, before the anamorphic squeeze
  BitMask Glyphs;
  BitMask Scratch;
  BitMask Inner;  // within 1 of the glyphs
  BitMask Outer;  // within R of the glyphs
};

struct RendererMemory {
  // One set of masks per row of a line: layer masks can only be sized once every row's reach is known.
  std::vector<RingMasks> Masks;
  std::vector<PixelRect> Visible;
  // The layout of the line being checked or drawn.
  TBlockLayout Layout;
  LineBreaker Breaker;
};

}  // namespace quilldeck
