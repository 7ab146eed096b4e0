// Drawing a subtitle line for a high-definition frame with smooth edges: the rows are laid out exactly as
// for the DVD frame of 576 rows (the same placement, wrapping and fallback faces), then drawn at the
// frame's scale as coverage: the glyphs rendered at four times the size in each direction and the outline
// grown from them as a disc, both averaged over 4 x 4 pixels. Sizes, offsets, the row overlap and the
// outline all scale with the frame height. Rows in the top half and rows in the bottom half become two
// blocks (one, when they would overlap).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "render/bit_mask.h"
#include "render/block_layout.h"
#include "render/text_engine.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

// One block of a drawn line: Fill is how much of each pixel is glyph, Body how much is glyph or outline
// (0..255, row-major, Width x Height).
struct TCoverageBlock {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Fill;
  std::vector<uint8_t> Body;
};

struct TCoveragePicture {
  int FrameWidth = 0;
  int FrameHeight = 0;
  std::vector<TCoverageBlock> Blocks;  // top block first; none when nothing shows
};

// The frame height the rows are laid out in before they are scaled.
inline constexpr int kLayoutFrameHeight = 576;
// Glyphs are drawn this many times larger in each direction, then averaged.
inline constexpr int kCoverageSupersample = 4;

// `out` := the disc of radius `reach` around every pixel of `in` (in's area; pixels near its edge grow
// only as far as the edge). `scratch` holds the rows grown sideways. 0 <= reach < 64.
void DilateDisc(const BitMask& in, int reach, BitMask& scratch, BitMask& out);

class THdRenderer {
 public:
  THdRenderer(int frame_width, int frame_height);

  // Draws the line (block drawing or the two rows, as the DVD run would choose). A line whose rows cannot
  // be laid out throws InputError. `out` is reused.
  void Render(TextEngine& engine, const TSubtitleLine& line, LinePlacement placement,
              const ConversionSettings& settings, TCoveragePicture& out);

  int FrameWidth() const { return width_; }
  int FrameHeight() const { return height_; }

 private:
  struct Piece {
    std::string_view Text;
    int Style;
    int X, Y;  // cell corner, in supersampled frame pixels
    PixelRect Ink;
  };
  void DrawGroup(const ConversionSettings& settings, const std::vector<const Piece*>& group, int reach,
                 TCoverageBlock& block);

  int width_;
  int height_;
  double scale_;
  ConversionSettings layout_settings_;
  ConversionSettings drawing_settings_;
  TextEngine drawing_engine_;
  TBlockLayout layout_;
  std::vector<Piece> pieces_;
  std::string row1_, row2_;  // the two rows of a line not drawn by its blocks
  BitMask glyphs_, body_, scratch_;
};

}  // namespace quilldeck
