#include "render/hd_renderer.h"

#include <algorithm>
#include <cmath>

#include "job/errors.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"

namespace quilldeck {

namespace {

constexpr int kSub = kCoverageSupersample;
static_assert(BitMask::kBitsPerWord % kSub == 0, "a mask word must hold whole output pixels");

// Every pixel within one pixel sideways of a set pixel, row by row.
void GrowSideways(BitMask& mask) {
  const int words = mask.WordsPerRow();
  for (int r = 0; r < mask.Area().Height(); ++r) {
    uint64_t* row = mask.Row(r);
    uint64_t carry_in = 0;  // the previous word's top bit, as bit 0
    for (int k = 0; k < words; ++k) {
      const uint64_t w = row[k];
      const uint64_t next = k + 1 < words ? row[k + 1] : 0;
      row[k] = w | (w << 1) | carry_in | (w >> 1) | (next << 63);
      carry_in = w >> 63;
    }
  }
}

// Adds the number of set bits of each 4-bit group of `w` to the byte sums: groups 0, 2, 4... to the bytes of
// `even`, groups 1, 3, 5... to those of `odd` (four rows add at most 16 to a byte).
inline void AddNibbleCounts(uint64_t w, uint64_t& even, uint64_t& odd) {
  uint64_t x = w - ((w >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);  // each nibble: its count, 0..4
  even += x & 0x0F0F0F0F0F0F0F0Fu;
  odd += (x >> 4) & 0x0F0F0F0F0F0F0F0Fu;
}

// The setting's font size for drawing at `factor` times the layout's size.
int ScaledSize(int size_pt, double factor) {
  const int size = size_pt > 0 ? size_pt : TextEngine::kDefaultSizePt;
  return std::max(1, static_cast<int>(std::lround(size * factor)));
}

}  // namespace

void DilateDisc(const BitMask& in, int reach, BitMask& scratch, BitMask& out) {
  out.ResetLike(in);
  scratch.ResizeLike(in);
  std::copy_n(in.Row(0), static_cast<size_t>(in.WordsPerRow()) * in.Area().Height(), scratch.Row(0));
  const int rows = in.Area().Height();
  const int words = in.WordsPerRow();
  // Row dy away from a pixel is covered as far as w(dy) = floor(sqrt(r^2 - dy^2)) sideways: grow the
  // rows sideways one pixel at a time and add each row offset whose width has been reached.
  for (int w = 0; w <= reach; ++w) {
    if (w > 0) GrowSideways(scratch);
    for (int dy = -reach; dy <= reach; ++dy) {
      const int width = static_cast<int>(std::floor(std::sqrt(double(reach * reach - dy * dy)) + 1e-9));
      if (width != w) continue;
      for (int r = std::max(0, -dy); r < std::min(rows, rows - dy); ++r) {
        const uint64_t* from = scratch.Row(r + dy);
        uint64_t* to = out.Row(r);
        for (int k = 0; k < words; ++k) to[k] |= from[k];
      }
    }
  }
}

THdRenderer::THdRenderer(int frame_width, int frame_height)
    : width_(frame_width), height_(frame_height), scale_(double(frame_height) / kLayoutFrameHeight) {}

void THdRenderer::Render(TextEngine& engine, const TSubtitleLine& line, LinePlacement placement,
                         const ConversionSettings& settings, TCoveragePicture& out) {
  out.FrameWidth = width_;
  out.FrameHeight = height_;
  out.Blocks.clear();
  // Laid out as in the DVD frame, with square pixels: no 16:9 squeeze.
  layout_settings_ = settings;
  layout_settings_.Anamorphic = false;
  drawing_settings_ = layout_settings_;
  drawing_settings_.FontSize = ScaledSize(settings.FontSize, scale_ * kSub);

  // The DVD frame's 720 columns, scaled, sit in the middle of the wider frame.
  const double x_offset = (width_ - kFrameWidth * scale_) / 2;
  pieces_.clear();
  auto add = [&](std::string_view text, int style, int x, int y) {
    if (text.empty()) return;
    Piece p{text,
            style,
            static_cast<int>(std::lround((x * scale_ + x_offset) * kSub)),
            static_cast<int>(std::lround(y * scale_ * kSub)),
            {}};
    p.Ink = StyledEngine(drawing_engine_, drawing_settings_, style).InkBox(text).Shifted(p.X, p.Y);
    if (!p.Ink.Empty()) pieces_.push_back(p);
  };
  if (UsesBlockDrawing(line, placement, layout_settings_)) {
    const TLayoutCheck check = LayOutBlocks(engine, line, layout_settings_, kLayoutFrameHeight, layout_);
    if (check.Problem == LayoutProblem::kRowTooWide)
      throw InputError("The row \"" + check.Row + "\" is too wide for the frame");
    if (check.Problem == LayoutProblem::kTooTall)
      throw InputError("The subtitle has " + std::to_string(check.Rows) + " rows: more than the frame holds");
    for (const TPlacedRow& row : layout_.Rows)
      for (const TRowPiece& piece : layout_.PiecesOf(row))
        add(piece.Text, piece.Style, row.X + piece.X, row.Y);
  } else {
    row1_ = line.Text1();
    row2_ = line.Text2();
    const TLineLayout l = LayOutLine(engine, row1_, row2_, layout_settings_, kLayoutFrameHeight);
    add(row1_, settings.FontStyle, l.Row1X, l.Row1Y);
    add(row2_, settings.FontStyle, l.Row2X, l.Row2Y);
  }
  if (pieces_.empty()) return;

  // The outline reach at the drawing scale; at least the one pixel of the DVD's antialias ring.
  const int reach = std::max(1, static_cast<int>(std::lround(OutlineReach(settings) * scale_ * kSub)));
  std::vector<const Piece*> top, bottom;
  for (const Piece& p : pieces_) (p.Ink.Top + p.Ink.Bottom < height_ * kSub ? top : bottom).push_back(&p);
  auto area_of = [&](const std::vector<const Piece*>& group) {
    PixelRect a;
    for (const Piece* p : group) a = a.United(p->Ink);
    return a.Grown(reach);
  };
  if (!top.empty() && !bottom.empty() && !area_of(top).Intersected(area_of(bottom)).Empty()) {
    top.insert(top.end(), bottom.begin(), bottom.end());
    bottom.clear();
  }
  for (const auto* group : {&top, &bottom}) {
    if (group->empty()) continue;
    TCoverageBlock block;
    DrawGroup(settings, *group, reach, block);
    if (block.Width > 0) out.Blocks.push_back(std::move(block));
  }
}

void THdRenderer::DrawGroup(const ConversionSettings& settings, const std::vector<const Piece*>& group,
                            int reach, TCoverageBlock& block) {
  (void)settings;
  PixelRect ink;
  for (const Piece* p : group) ink = ink.United(p->Ink);
  PixelRect area = ink.Grown(reach).Intersected({0, 0, width_ * kSub, height_ * kSub});
  if (area.Empty()) return;
  // Whole output pixels, and the left edge on a mask word.
  area.Left -= area.Left % BitMask::kBitsPerWord;
  area.Top -= area.Top % kSub;
  area.Right += (kSub - area.Right % kSub) % kSub;
  area.Bottom += (kSub - area.Bottom % kSub) % kSub;
  glyphs_.Reset(area);
  for (const Piece* p : group)
    StyledEngine(drawing_engine_, drawing_settings_, p->Style)
        .AddRowCoverage(p->Text, p->X, p->Y, area, glyphs_);
  DilateDisc(glyphs_, reach, scratch_, body_);

  // Average each 4 x 4 square of both masks into one pixel.
  const int out_w = area.Width() / kSub;
  const int out_h = area.Height() / kSub;
  std::vector<uint8_t> fill(static_cast<size_t>(out_w) * out_h), body(fill.size());
  const int words = glyphs_.WordsPerRow();
  constexpr int kPixelsPerWord = BitMask::kBitsPerWord / kSub;
  std::vector<uint64_t> fill_sums(static_cast<size_t>(words) * 2), body_sums(fill_sums.size());
  for (int oy = 0; oy < out_h; ++oy) {
    std::fill(fill_sums.begin(), fill_sums.end(), 0);
    std::fill(body_sums.begin(), body_sums.end(), 0);
    for (int s = 0; s < kSub; ++s) {
      const uint64_t* g = glyphs_.Row(oy * kSub + s);
      const uint64_t* b = body_.Row(oy * kSub + s);
      for (int k = 0; k < words; ++k) {
        if ((g[k] | b[k]) == 0) continue;
        AddNibbleCounts(g[k], fill_sums[2 * k], fill_sums[2 * k + 1]);
        AddNibbleCounts(b[k], body_sums[2 * k], body_sums[2 * k + 1]);
      }
    }
    for (int ox = 0; ox < out_w; ++ox) {
      const int k = ox / kPixelsPerWord, j = ox % kPixelsPerWord;
      // Even pixels of a word count in the bytes of the first sum, odd ones in the second.
      const int shift = 8 * (j / 2);
      const uint64_t f = fill_sums[2 * k + (j & 1)] >> shift & 0xFF;
      const uint64_t g = body_sums[2 * k + (j & 1)] >> shift & 0xFF;
      fill[static_cast<size_t>(oy) * out_w + ox] = static_cast<uint8_t>(f * 255 / (kSub * kSub));
      body[static_cast<size_t>(oy) * out_w + ox] = static_cast<uint8_t>(g * 255 / (kSub * kSub));
    }
  }
  // Keep only the rows and columns something covers.
  int x0 = out_w, x1 = 0, y0 = out_h, y1 = 0;
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x)
      if (body[static_cast<size_t>(y) * out_w + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
  if (x0 >= x1) return;
  block.X = area.Left / kSub + x0;
  block.Y = area.Top / kSub + y0;
  block.Width = x1 - x0;
  block.Height = y1 - y0;
  block.Fill.resize(static_cast<size_t>(block.Width) * block.Height);
  block.Body.resize(block.Fill.size());
  for (int y = 0; y < block.Height; ++y) {
    std::copy_n(fill.begin() + static_cast<ptrdiff_t>(y0 + y) * out_w + x0, block.Width,
                block.Fill.begin() + static_cast<ptrdiff_t>(y) * block.Width);
    std::copy_n(body.begin() + static_cast<ptrdiff_t>(y0 + y) * out_w + x0, block.Width,
                block.Body.begin() + static_cast<ptrdiff_t>(y) * block.Width);
  }
}

}  // namespace quilldeck
