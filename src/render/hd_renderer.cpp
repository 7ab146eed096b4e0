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
  const int rows = in.Area().Height();
  const int words = in.WordsPerRow();
  if (rows == 0 || words == 0) return;
  // Row dy away from a pixel is covered as far as w(dy) = floor(sqrt(r^2 - dy^2)) sideways. Each source
  // row is grown sideways one pixel at a time in a row buffer of `scratch` and ORed into the rows it
  // reaches at each width: one pass over the mask, and words without ink cost nothing.
  // 1080p film, CPU a subtitle (median of 5): 2.2 ms when the whole mask grew per width, 1.5 ms now.
  std::vector<std::vector<int>> offsets_at(static_cast<size_t>(reach) + 1);
  for (int dy = -reach; dy <= reach; ++dy)
    offsets_at[static_cast<size_t>(std::floor(std::sqrt(double(reach * reach - dy * dy)) + 1e-9))].push_back(
        dy);
  // Two rows of words with a clear word on each side: each growing step reads one and writes the other.
  scratch.Reset(PixelRect{0, 0, (words + 2) * BitMask::kBitsPerWord, 2});
  for (int r = 0; r < rows; ++r) {
    const uint64_t* from = in.Row(r);
    int first = 0, last = words;  // the words with ink, widened by one on each side as the row grows
    while (first < words && from[first] == 0) ++first;
    if (first == words) continue;
    while (from[last - 1] == 0) --last;
    first = std::max(0, first - 1);
    last = std::min(words, last + 1);
    uint64_t* grown = scratch.Row(0) + 1;
    uint64_t* next = scratch.Row(1) + 1;
    std::fill(grown + first - 1, grown + last + 1, 0);
    std::fill(next + first - 1, next + last + 1, 0);
    std::copy(from + first, from + last, grown + first);
    for (int w = 0; w <= reach; ++w) {
      if (w > 0) {
        for (int k = first; k < last; ++k) {
          const uint64_t v = grown[k];
          next[k] = v | (v << 1) | (v >> 1) | (grown[k - 1] >> 63) | (grown[k + 1] << 63);
        }
        std::swap(grown, next);
      }
      // Pixel row r seen from dy rows away: out row r - dy takes it.
      for (int dy : offsets_at[static_cast<size_t>(w)]) {
        const int to_row = r - dy;
        if (to_row < 0 || to_row >= rows) continue;
        uint64_t* to = out.Row(to_row);
        for (int k = first; k < last; ++k) to[k] |= grown[k];
      }
    }
  }
}

THdRenderer::THdRenderer(int frame_width, int frame_height)
    : width_(frame_width), height_(frame_height), scale_(double(frame_height) / kLayoutFrameHeight) {}

void THdRenderer::Render(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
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
    p.Ink = drawing_renderer_.StyledEngine(drawing_settings_, style).InkBox(text).Shifted(p.X, p.Y);
    if (!p.Ink.Empty()) pieces_.push_back(p);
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
    row1_ = line.Text1();
    row2_ = line.Text2();
    const TLineLayout l = LayOutLine(renderer.Engine(), row1_, row2_, layout_settings_, kLayoutFrameHeight);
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
    drawing_renderer_.StyledEngine(drawing_settings_, p->Style)
        .AddRowCoverage(p->Text, p->X, p->Y, area, glyphs_);
  DilateDisc(glyphs_, reach, scratch_, body_);

  // Average each 4 x 4 square of both masks into one pixel.
  const int out_w = area.Width() / kSub;
  const int out_h = area.Height() / kSub;
  std::vector<uint8_t> fill(static_cast<size_t>(out_w) * out_h), body(fill.size());
  const int words = glyphs_.WordsPerRow();
  constexpr int kPixelsPerWord = BitMask::kBitsPerWord / kSub;
  std::vector<uint64_t> fill_sums(static_cast<size_t>(words) * 2), body_sums(fill_sums.size());
  int x0 = out_w, x1 = 0, y0 = out_h, y1 = 0;  // the rows and columns something covers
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
    // Words no outline reaches stay clear; the others also mark the rows and columns something covers.
    for (int k = 0; k < words; ++k) {
      const uint64_t body_even = body_sums[2 * k], body_odd = body_sums[2 * k + 1];
      if ((body_even | body_odd) == 0) continue;
      const uint64_t fill_even = fill_sums[2 * k], fill_odd = fill_sums[2 * k + 1];
      const int end = std::min(kPixelsPerWord, out_w - k * kPixelsPerWord);
      for (int j = 0; j < end; ++j) {
        // Even pixels of a word count in the bytes of the first sum, odd ones in the second.
        const int shift = 8 * (j / 2);
        const uint64_t g = ((j & 1) ? body_odd : body_even) >> shift & 0xFF;
        if (g == 0) continue;
        const uint64_t f = ((j & 1) ? fill_odd : fill_even) >> shift & 0xFF;
        const int ox = k * kPixelsPerWord + j;
        fill[static_cast<size_t>(oy) * out_w + ox] = static_cast<uint8_t>(f * 255 / (kSub * kSub));
        body[static_cast<size_t>(oy) * out_w + ox] = static_cast<uint8_t>(g * 255 / (kSub * kSub));
        x0 = std::min(x0, ox);
        x1 = std::max(x1, ox + 1);
        y0 = std::min(y0, oy);
        y1 = oy + 1;
      }
    }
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
