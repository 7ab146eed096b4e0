/*
 * Turns one subtitle line into coverage blocks for a larger frame, working in two coordinate
 * systems. Render lays the rows out with the caller's renderer at the layout height, then maps
 * each piece's corner to frame pixels and measures its ink with the separate drawing renderer at
 * the scaled font size. The pieces with visible ink are split into an upper and a lower group, and
 * DrawGroup draws each group into a block of its own.
 */
#include "render/hd_renderer.h"

#include <algorithm>
#include <cmath>

#include "job/errors.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"

namespace quilldeck {

namespace {

// The setting's font size for drawing at `factor` times the layout's size.
int ScaledSize(int size_pt, double factor) {
  // Zero or less stands for the default size and is replaced before scaling; otherwise the result
  // would be clamped to 1. A size of 20 at factor 1.875 gives 37.5, rounded to 38.
  const int size = size_pt > 0 ? size_pt : TextEngine::kDefaultSizePt;
  return std::max(1, static_cast<int>(std::lround(size * factor)));
}

constexpr long kSubpixels = 64;  // FreeType's 26.6 lengths

}  // namespace

// The scale follows the height alone: 1080 rows give 1080 / 576 = 1.875, and the width only
// affects the centring.
THdRenderer::THdRenderer(int frame_width, int frame_height)
    : width_(frame_width), height_(frame_height), scale_(double(frame_height) / kLayoutFrameHeight) {}

void THdRenderer::Render(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                         const ConversionSettings& settings, PlacedPicture& out) {
  out.FrameWidth = width_;
  out.FrameHeight = height_;
  out.Colors = {settings.ColorText.Selected(), settings.ColorOutline.Selected(),
                settings.ColorAntialias.Selected()};
  int blocks = 0;  // the blocks of `out` in use; the others keep their memory for the next line
  auto finish = [&] { out.Blocks.resize(static_cast<size_t>(blocks)); };
  // Laid out as in the DVD frame, with square pixels: no 16:9 squeeze.
  layout_settings_ = settings;
  layout_settings_.Anamorphic = false;
  drawing_settings_ = layout_settings_;
  drawing_settings_.FontSize = ScaledSize(settings.FontSize, scale_);
  // The outline's width at the frame's scale; at least the one pixel of the DVD's antialias ring.
  const long grow = std::lround(OutlineReach(settings) * scale_ * kSubpixels);

  // The DVD frame's 720 columns, scaled, sit in the middle of the wider frame.
  const double x_offset = (width_ - kFrameWidth * scale_) / 2;
  // At 1920 by 1080 the 720 columns become 1350, so x_offset is 285 and layout column 100 lands on
  // 472.5, rounded to 473.
  pieces_.clear();
  auto add = [&](std::string_view text, int style, int x, int y) {
    if (text.empty()) return;
    Piece p{text,
            style,
            static_cast<int>(std::lround(x * scale_ + x_offset)),
            static_cast<int>(std::lround(y * scale_)),
            {}};
    // Measured with the same `grow` that DrawGroup passes on, so the box includes the outline.
    p.Area =
        drawing_renderer_.StyledEngine(drawing_settings_, style).SmoothInkBox(text, grow).Shifted(p.X, p.Y);
    p.Area = p.Area.Intersected({0, 0, width_, height_});
    if (!p.Area.Empty()) pieces_.push_back(p);
  };
  if (UsesBlockDrawing(line, placement, layout_settings_)) {
    const TLayoutCheck check = LayOutBlocks(renderer, line, layout_settings_, kLayoutFrameHeight, layout_);
    if (check.Problem == LayoutProblem::kRowTooWide)
      throw InputError("The row \"" + check.Row + "\" is too wide for the frame");
    if (check.Problem == LayoutProblem::kTooTall)
      throw InputError("The subtitle has " + std::to_string(check.Rows) + " rows: more than the frame holds");
    for (const TPlacedRow& row : layout_.Rows)
      for (const TRowPiece& piece : layout_.PiecesOf(row))
        add(piece.Text, piece.Style, row.X + piece.X, row.Y);
  } else {
    // Kept in members because the pieces hold views of this text until DrawGroup has run.
    row1_ = line.Text1();
    row2_ = line.Text2();
    const TLineLayout l = LayOutLine(renderer.Engine(), row1_, row2_, layout_settings_, kLayoutFrameHeight);
    add(row1_, settings.FontStyle, l.Row1X, l.Row1Y);
    add(row2_, settings.FontStyle, l.Row2X, l.Row2Y);
  }
  if (pieces_.empty()) return finish();

  std::vector<const Piece*> top, bottom;
  // Compares twice the piece's vertical centre with the height; a piece centred exactly goes to
  // the bottom group.
  for (const Piece& p : pieces_) (p.Area.Top + p.Area.Bottom < height_ ? top : bottom).push_back(&p);
  auto area_of = [&](const std::vector<const Piece*>& group) {
    PixelRect a;
    for (const Piece* p : group) a = a.United(p->Area);
    return a;
  };
  // Whole bounding boxes are compared, so groups can merge even where no two pieces touch.
  if (!top.empty() && !bottom.empty() && !area_of(top).Intersected(area_of(bottom)).Empty()) {
    top.insert(top.end(), bottom.begin(), bottom.end());
    bottom.clear();
  }
  for (const auto* group : {&top, &bottom}) {
    if (group->empty()) continue;
    if (out.Blocks.size() <= static_cast<size_t>(blocks)) out.Blocks.emplace_back();
    DrawGroup(*group, grow, out.Blocks[static_cast<size_t>(blocks++)]);
  }
  finish();
}

void THdRenderer::DrawGroup(const std::vector<const Piece*>& group, long grow, PictureBlock& block) {
  PixelRect area;
  for (const Piece* p : group) area = area.United(p->Area);
  block.X = area.Left;
  block.Y = area.Top;
  block.Width = area.Width();
  block.Height = area.Height();
  block.Fill.assign(block.PixelCount(), 0);
  block.Body.assign(block.PixelCount(), 0);
  // A reused block may still hold pixels from an earlier line.
  block.Rgba.clear();
  for (const Piece* p : group)
    drawing_renderer_.StyledEngine(drawing_settings_, p->Style)
        .AddSmoothCoverage(p->Text, p->X, p->Y, grow, block);
}

}  // namespace quilldeck
