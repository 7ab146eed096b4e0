// Drawing a subtitle line for a high-definition frame with smooth edges: the rows are laid out exactly as
// for the DVD frame of 576 rows (the same placement, wrapping and fallback faces), then drawn at the
// frame's scale from FreeType's antialiased coverage, the outline being each glyph stroked round by the
// outline's width. Sizes, offsets, the row overlap and the outline all scale with the frame height. Rows
// in the top half and rows in the bottom half become two blocks (one, when they would overlap).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/conversion_settings.h"
#include "render/block_layout.h"
#include "render/placed_picture.h"
#include "render/renderer.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

// The frame height the rows are laid out in before they are scaled.
inline constexpr int kLayoutFrameHeight = 576;

class THdRenderer {
 public:
  THdRenderer(int frame_width, int frame_height);

  // Draws the line (block drawing or the two rows, as the DVD run would choose) as coverage planes in
  // the settings' colours. A line whose rows cannot be laid out throws InputError. `out` is reused.
  void Render(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
              const ConversionSettings& settings, PlacedPicture& out);

  int FrameWidth() const { return width_; }
  int FrameHeight() const { return height_; }

 private:
  struct Piece {
    std::string_view Text;
    int Style;
    int X, Y;        // cell corner, in frame pixels
    PixelRect Area;  // what its glyphs and outline cover
  };
  void DrawGroup(const std::vector<const Piece*>& group, long grow, PictureBlock& block);

  int width_;
  int height_;
  double scale_;
  ConversionSettings layout_settings_;
  ConversionSettings drawing_settings_;
  Renderer drawing_renderer_;  // the engines at the drawing scale
  TBlockLayout layout_;
  std::vector<Piece> pieces_;
  std::string row1_, row2_;  // the two rows of a line not drawn by its blocks
};

}  // namespace quilldeck
