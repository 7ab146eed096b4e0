/*
 * Draws subtitle lines by stamping each row at many shifted positions, giving pictures to compare
 * with the renderer's own. Each path first starts the picture, then lays the rows out using the
 * picture's height, stamps them and ends the picture with the band from the layout. Plain two-row
 * lines and styled blocks share the same three passes and differ only in what one stamp draws.
 */
#include "support/repeated_drawing.h"

#include <span>
#include <string>

#include "job/errors.h"
#include "render/line_renderer.h"

namespace quilldeck::test {
namespace {

// The three passes of one row; `draw(dx, dy, colour)` draws the whole row shifted by (dx, dy).
template <class Draw>
void DrawPasses(int reach, const LineColors& colors, Draw&& draw) {
  // The order of the passes matters, because each paints over the one before and the text must end
  // on top. A reach of 2 gives 5 x 5 = 25 outline stamps, and a reach of 0 still gives one.
  for (int dx = -reach; dx <= reach; ++dx) {
    for (int dy = -reach; dy <= reach; ++dy) draw(dx, dy, colors.Outline);
  }
  for (int dx = -kAntialiasReach; dx <= kAntialiasReach; ++dx) {
    for (int dy = -kAntialiasReach; dy <= kAntialiasReach; ++dy) draw(dx, dy, colors.Antialias);
  }
  draw(0, 0, colors.Text);
}

void DrawRowRepeated(TextEngine& engine, TLinePicture& picture, std::string_view text, int x, int y,
                     int reach, const LineColors& colors) {
  if (text.empty()) return;
  DrawPasses(reach, colors,
             [&](int dx, int dy, Pixel color) { engine.DrawText(picture, x + dx, y + dy, text, color); });
}

}  // namespace

void DrawRowsRepeated(TextEngine& engine, TLinePicture& picture, std::string_view text1,
                      std::string_view text2, const TLineLayout& layout, const ConversionSettings& settings) {
  // The font is state of the engine and DrawText is not given one, so it must be selected before
  // the first row.
  engine.SelectFont(SubtitleFont(settings));
  const LineColors colors = LineColorsOf(settings);
  const int reach = OutlineReach(settings);
  DrawRowRepeated(engine, picture, text1, layout.Row1X, layout.Row1Y, reach, colors);
  DrawRowRepeated(engine, picture, text2, layout.Row2X, layout.Row2Y, reach, colors);
}

void DrawBlockRowsRepeated(Renderer& renderer, TLinePicture& picture, const TBlockLayout& layout,
                           const ConversionSettings& settings) {
  const LineColors colors = LineColorsOf(settings);
  const int reach = OutlineReach(settings);
  for (const TPlacedRow& row : layout.Rows) {
    const std::span<const TRowPiece> pieces = layout.PiecesOf(row);
    // One stamp draws all pieces of the row, so each pass is complete before the next begins.
    // Piece by piece, the outline of a later piece could cover the text of its neighbour.
    DrawPasses(reach, colors, [&](int dx, int dy, Pixel color) {
      for (const TRowPiece& piece : pieces) {
        renderer.StyledEngine(settings, piece.Style)
            .DrawText(picture, row.X + piece.X + dx, row.Y + dy, piece.Text, color);
      }
    });
  }
}

TLinePicture RenderSubtitleLineRepeated(Renderer& renderer, std::string_view text1, std::string_view text2,
                                        const ConversionSettings& settings) {
  TLinePicture picture;
  if (settings.Anamorphic) {
    RenderSubtitleLine(renderer, text1, text2, settings, picture);
    return picture;
  }
  StartLinePicture(settings, picture);
  const TLineLayout layout = LayOutLine(renderer.Engine(), text1, text2, settings, picture.Height);
  DrawRowsRepeated(renderer.Engine(), picture, text1, text2, layout, settings);
  EndLinePicture(layout.BandTop, layout.BandHeight, picture);
  return picture;
}

void RenderSubtitleLineRepeated(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                                const ConversionSettings& settings, TLinePicture& picture) {
  if (settings.Anamorphic) {
    RenderSubtitleLine(renderer, line, placement, settings, picture);
    return;
  }
  if (!UsesBlockDrawing(line, placement, settings)) {
    // Without block drawing only the first two rows are passed on.
    picture = RenderSubtitleLineRepeated(renderer, line.Text1(), line.Text2(), settings);
    return;
  }
  StartLinePicture(settings, picture);
  TBlockLayout layout;
  const TLayoutCheck check = LayOutBlocks(renderer, line, settings, picture.Height, layout);
  // The picture has already been started here, so after this throw the caller must not use it as a
  // finished line.
  if (check.Problem != LayoutProblem::kNone) throw InputError("The line cannot be laid out for drawing");
  DrawBlockRowsRepeated(renderer, picture, layout, settings);
  EndLinePicture(layout.BandTop, layout.BandHeight, picture);
}

}  // namespace quilldeck::test
