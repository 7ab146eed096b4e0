#include "render/line_renderer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

#include "job/errors.h"
#include "render/bit_mask.h"
#include "render/renderer_memory.h"
#include "render/simd/kernels.h"

namespace quilldeck {

namespace {

// Outline widths beyond this are drawn at this width; the settings offer 2 to 4.
constexpr int kMaxOutlineReach = 32;
// For a 16:9 anamorphic frame the text is drawn this much as wide: a player stretches the frame by 4/3.
constexpr int kSqueezeNum = 3;
constexpr int kSqueezeDen = 4;

// At least `rows` sets of working masks from the renderer's memory.
std::vector<RingMasks>& MasksFor(Renderer& renderer, size_t rows) {
  std::vector<RingMasks>& masks = renderer.Memory().Masks;
  if (masks.size() < rows) masks.resize(rows);
  return masks;
}

int FloorDiv(int a, int b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Frame column of shaped column `c` once the row starting at `anchor` is squeezed.
int SqueezedColumn(int c, int anchor) {
  return anchor + FloorDiv((c - anchor) * kSqueezeNum, kSqueezeDen);
}

// Shaped column where squeezed column `c` comes from (the first of them).
int UnsqueezedColumn(int c, int anchor) {
  return anchor + FloorDiv((c - anchor) * kSqueezeDen, kSqueezeNum);
}

// The row's glyph pixels squeezed to 3/4 of their width towards column `anchor`: a squeezed pixel is set
// when any shaped pixel that lands on it is set, so that no thin stroke disappears. `out` keeps `margin`
// clear pixels around them and starts on a word boundary, as RowCoverage leaves its masks.
void SqueezeColumns(const BitMask& in, int anchor, int margin, BitMask& out) {
  const PixelRect& from = in.Area();
  if (from.Empty()) {
    out.Reset({});
    return;
  }
  const int left = SqueezedColumn(from.Left, anchor) - margin;
  out.Reset({FloorDiv(left, BitMask::kBitsPerWord) * BitMask::kBitsPerWord, from.Top,
             SqueezedColumn(from.Right - 1, anchor) + 1 + margin, from.Bottom});
  const int out_left = out.Area().Left;
  for (int row = 0; row < from.Height(); ++row) {
    const uint64_t* src = in.Row(row);
    uint64_t* dst = out.Row(row);
    for (int k = 0; k < in.WordsPerRow(); ++k) {
      for (uint64_t bits = src[k]; bits != 0; bits &= bits - 1) {
        const int x = SqueezedColumn(from.Left + k * 64 + std::countr_zero(bits), anchor) - out_left;
        dst[x / 64] |= uint64_t{1} << (x % 64);
      }
    }
  }
}

// Grows the row's glyph pixels into its two rings; returns the frame pixels the rings may colour (empty
// when the row colours nothing inside the frame). With `squeeze` the glyphs are squeezed towards x first,
// so the rings keep their width.
PixelRect GrowRings(int reach, const PixelRect& frame, RingMasks& masks);

PixelRect RowRings(TextEngine& engine, std::string_view text, int x, int y, int reach, const PixelRect& frame,
                   RingMasks& masks, bool squeeze = false) {
  // Glyph pixels farther than R outside the frame cannot colour a frame pixel. The masks' words line up
  // with the frame's, so painting them into the layers takes them whole.
  if (squeeze) {
    PixelRect clip = frame.Grown(reach);
    clip.Left = UnsqueezedColumn(clip.Left, x);
    clip.Right = UnsqueezedColumn(clip.Right, x) + 1;
    engine.RowCoverage(text, x, y, clip, reach, masks.Shaped, /*word_aligned=*/true);
    SqueezeColumns(masks.Shaped, x, reach, masks.Glyphs);
  } else {
    engine.RowCoverage(text, x, y, frame.Grown(reach), reach, masks.Glyphs, /*word_aligned=*/true);
  }
  return GrowRings(reach, frame, masks);
}

// Grows the glyph pixels in masks.Glyphs (an area that starts on a frame word and leaves R clear pixels
// around the glyphs) into the two rings.
PixelRect GrowRings(int reach, const PixelRect& frame, RingMasks& masks) {
  const PixelRect visible = masks.Glyphs.Area().Intersected(frame);
  if (visible.Empty()) return {};
  DilateSquare(masks.Glyphs, kAntialiasReach, masks.Scratch, masks.Inner);
  // Growing by R is growing by 1 and then by R - 1 (the mask's area is a rectangle, so a pixel within R
  // of a glyph pixel is within R - 1 of a pixel of the inner ring), which saves a step of each pass.
  if (reach > kAntialiasReach) {
    DilateSquare(masks.Inner, reach - kAntialiasReach, masks.Scratch, masks.Outer);
  } else {
    DilateSquare(masks.Glyphs, reach, masks.Scratch, masks.Outer);
  }
  return visible;
}

void PaintRowPixels(const RingMasks& masks, const PixelRect& visible, TLinePicture& picture,
                    const LineColors& colors);

void DrawRowDilated(TextEngine& engine, TLinePicture& picture, std::string_view text, int x, int y, int reach,
                    const LineColors& colors, bool squeeze, RingMasks& masks) {
  const PixelRect frame{0, 0, picture.Width, picture.Height};
  const PixelRect visible = RowRings(engine, text, x, y, reach, frame, masks, squeeze);
  if (!visible.Empty()) PaintRowPixels(masks, visible, picture, colors);
}

void PaintRowPixels(const RingMasks& masks, const PixelRect& visible, TLinePicture& picture,
                    const LineColors& colors) {
  const PixelRect& area = masks.Glyphs.Area();

  // Colour by membership: bit 1 set for a glyph pixel, bit 0 for a pixel within 1 of the glyphs (every
  // glyph pixel is, so index 2 never occurs).
  const Pixel by_membership[4] = {colors.Outline, colors.Antialias, colors.Text, colors.Text};
  const int first_bit = visible.Left - area.Left;
  const int end_bit = visible.Right - area.Left;
  for (int py = visible.Top; py < visible.Bottom; ++py) {
    const int row = py - area.Top;
    const uint64_t* glyphs = masks.Glyphs.Row(row);
    const uint64_t* inner = masks.Inner.Row(row);
    const uint64_t* outer = masks.Outer.Row(row);
    Pixel* out = picture.Row(py);
    for (int k = first_bit / 64; k * 64 < end_bit; ++k) {
      uint64_t bits = outer[k] & BitRange(std::max(first_bit - k * 64, 0), std::min(end_bit - k * 64, 64));
      const int word_x = area.Left + k * 64;  // frame x of the word's bit 0
      const uint64_t g = glyphs[k];
      const uint64_t a = inner[k];
      while (bits != 0) {
        const int j = std::countr_zero(bits);
        out[word_x + j] = by_membership[((g >> j) & 1) << 1 | ((a >> j) & 1)];
        bits &= bits - 1;
      }
    }
  }
}

// Paints a row's rings into the layers as DrawRowDilated paints pixels: within the outer ring every
// earlier layer gives way, the glyphs take the text layer, the inner ring the antialias layer and the rest
// the outline layer.
void PaintRowLayers(const RingMasks& masks, const PixelRect& visible, TLineLayers& layers) {
  const PixelRect& area = masks.Glyphs.Area();
  // The mask's area starts on a word boundary, so frame word f is mask word f - word_offset. `visible`
  // lies inside both the area and the frame, so every frame word it touches has its mask word, and it
  // starts on a word boundary too (the area's left or the frame's).
  assert(area.Left % 64 == 0 && visible.Left % 64 == 0);
  const int first_word = visible.Left / 64;
  const int end_word = (visible.Right + 63) / 64;
  const int word_offset = area.Left / 64;
  const int first_row = visible.Top - area.Top;
  simd::RingRows rows;
  rows.Glyphs = masks.Glyphs.Row(first_row) + (first_word - word_offset);
  rows.Inner = masks.Inner.Row(first_row) + (first_word - word_offset);
  rows.Outer = masks.Outer.Row(first_row) + (first_word - word_offset);
  rows.MaskStride = masks.Glyphs.WordsPerRow();
  rows.Text = layers.Row(visible.Top, TLineLayers::kText) + first_word;
  rows.Antialias = layers.Row(visible.Top, TLineLayers::kAntialias) + first_word;
  rows.Outline = layers.Row(visible.Top, TLineLayers::kOutline) + first_word;
  rows.LayerStride = TLineLayers::kLayers * TLineLayers::kWordsPerRow;
  rows.Rows = visible.Height();
  rows.Words = end_word - first_word;
  // Only the last word can hold columns past the visible ones: those at the frame's right edge.
  rows.LastColumns = BitRange(0, visible.Right - (end_word - 1) * 64);
  simd::ActiveKernels().PaintRings(rows);
}

// Empty layers of a frame `height` rows high, in the line's colours, holding the rows of `held`.
void StartLayers(TLineLayers& layers, int height, const LineColors& colors, const PixelRect& held) {
  layers.Width = kFrameWidth;
  layers.Height = height;
  layers.Background = PixelFromColor(kKeyBlue);
  layers.Colors[TLineLayers::kText] = colors.Text;
  layers.Colors[TLineLayers::kAntialias] = colors.Antialias;
  layers.Colors[TLineLayers::kOutline] = colors.Outline;
  layers.Reset(held.Top, held.Height());
}

// The band made to hold every row the layers paint. Only the rows outside the band are looked at.
void CoverInk(TLineLayers& layers) {
  const auto inked = [&](int y) {
    for (int layer = 0; layer < TLineLayers::kLayers; ++layer) {
      const uint64_t* row = layers.Row(y, static_cast<TLineLayers::Layer>(layer));
      if (std::any_of(row, row + TLineLayers::kWordsPerRow, [](uint64_t word) { return word != 0; }))
        return true;
    }
    return false;
  };
  const int end = layers.Top + layers.Rows;
  for (int y = layers.Top; y < std::min(layers.BandTop, end); ++y) {
    if (inked(y)) {
      CoverInkedRows(layers, y, y);
      break;
    }
  }
  for (int y = end - 1; y >= std::max(layers.BandTop + layers.BandHeight, layers.Top); --y) {
    if (inked(y)) {
      CoverInkedRows(layers, y, y);
      break;
    }
  }
}

// The same for a picture: every row with a pixel that is not the key colour.
void CoverInk(TLinePicture& picture) {
  const Pixel key = PixelFromColor(kKeyBlue);
  const auto inked = [&](int y) {
    const Pixel* row = picture.Row(y);
    return std::any_of(row, row + picture.Width, [&](Pixel p) { return p != key; });
  };
  for (int y = 0; y < std::min(picture.BandTop, picture.Height); ++y) {
    if (inked(y)) {
      CoverInkedRows(picture, y, y);
      break;
    }
  }
  for (int y = picture.Height - 1; y >= std::max(picture.BandTop + picture.BandHeight, 0); --y) {
    if (inked(y)) {
      CoverInkedRows(picture, y, y);
      break;
    }
  }
}

}  // namespace

int SqueezedWidth(int width) {
  return width > 0 ? SqueezedColumn(width - 1, 0) + 1 : width;
}

TLineLayout LayOutLine(TextEngine& engine, std::string_view text1, std::string_view text2,
                       const ConversionSettings& settings, int frame_height) {
  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  const TextExtent row1 = engine.Measure(text1);
  const TextExtent row2 = engine.Measure(text2);
  int w1 = std::abs(row1.Width);
  int w2 = std::abs(row2.Width);
  if (settings.Anamorphic) {
    w1 = SqueezedWidth(w1);
    w2 = SqueezedWidth(w2);
  }
  return PlaceLine(frame_height, settings.AlignText(), settings.Offset, settings.OffsetOr, w1,
                   std::abs(row1.Height), w2, std::abs(row2.Height));
}

FontSpec SubtitleFont(const ConversionSettings& settings) {
  return FontSpec{settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset};
}

LineColors LineColorsOf(const ConversionSettings& settings) {
  return {PixelFromColor(settings.ColorText.Selected()), PixelFromColor(settings.ColorOutline.Selected()),
          PixelFromColor(settings.ColorAntialias.Selected())};
}

int OutlineReach(const ConversionSettings& settings) {
  return std::clamp(settings.OutlineWidthPixels(), kAntialiasReach, kMaxOutlineReach);
}

void DrawRows(Renderer& renderer, TLinePicture& picture, std::string_view text1, std::string_view text2,
              const TLineLayout& layout, const ConversionSettings& settings) {
  TextEngine& engine = renderer.Engine();
  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  const LineColors colors = LineColorsOf(settings);
  const int reach = OutlineReach(settings);
  RingMasks& masks = MasksFor(renderer, 1).front();
  DrawRowDilated(engine, picture, text1, layout.Row1X, layout.Row1Y, reach, colors, settings.Anamorphic,
                 masks);
  DrawRowDilated(engine, picture, text2, layout.Row2X, layout.Row2Y, reach, colors, settings.Anamorphic,
                 masks);
}

void StartLinePicture(const ConversionSettings& settings, TLinePicture& picture) {
  const int height = FrameHeightForFps(settings.FpsText());
  if (picture.Width != kFrameWidth || picture.Height != height) picture.Resize(kFrameWidth, height);
  std::fill(picture.Pixels.begin(), picture.Pixels.end(), PixelFromColor(kKeyBlue));
}

void EndLinePicture(int band_top, int band_height, TLinePicture& picture) {
  picture.BandTop = band_top;
  picture.BandHeight = band_height;
  CoverInk(picture);
}

void RenderSubtitleLine(Renderer& renderer, std::string_view text1, std::string_view text2,
                        const ConversionSettings& settings, TLinePicture& picture) {
  StartLinePicture(settings, picture);
  const TLineLayout layout = LayOutLine(renderer.Engine(), text1, text2, settings, picture.Height);
  DrawRows(renderer, picture, text1, text2, layout, settings);
  EndLinePicture(layout.BandTop, layout.BandHeight, picture);
}

void RenderSubtitleLayers(Renderer& renderer, std::string_view text1, std::string_view text2,
                          const ConversionSettings& settings, TLineLayers& layers) {
  TextEngine& engine = renderer.Engine();
  const int height = FrameHeightForFps(settings.FpsText());
  const TLineLayout layout = LayOutLine(engine, text1, text2, settings, height);
  const LineColors colors = LineColorsOf(settings);
  const int reach = OutlineReach(settings);
  const PixelRect frame{0, 0, kFrameWidth, height};

  std::vector<RingMasks>& masks = MasksFor(renderer, 2);
  RingMasks& first_masks = masks[0];
  RingMasks& second_masks = masks[1];
  const bool squeeze = settings.Anamorphic;
  const PixelRect first =
      RowRings(engine, text1, layout.Row1X, layout.Row1Y, reach, frame, first_masks, squeeze);
  const PixelRect second =
      RowRings(engine, text2, layout.Row2X, layout.Row2Y, reach, frame, second_masks, squeeze);
  const PixelRect held = first.United(second);

  StartLayers(layers, height, colors, held);
  if (!first.Empty()) PaintRowLayers(first_masks, first, layers);
  if (!second.Empty()) PaintRowLayers(second_masks, second, layers);
  layers.BandTop = layout.BandTop;
  layers.BandHeight = layout.BandHeight;
  CoverInk(layers);
}

TLinePicture RenderSubtitleLine(Renderer& renderer, std::string_view text1, std::string_view text2,
                                const ConversionSettings& settings) {
  TLinePicture picture;
  RenderSubtitleLine(renderer, text1, text2, settings, picture);
  return picture;
}

// Lines drawn by their blocks: rows of styled pieces, any number of them.

namespace {

// The glyph pixels of all of a row's pieces, each from the engine of its style, grown into the rings.
PixelRect PlacedRowRings(Renderer& renderer, const ConversionSettings& settings, const TPlacedRow& row,
                         std::span<const TRowPiece> pieces, int reach, const PixelRect& frame,
                         RingMasks& masks) {
  // A squeezed row is laid out as shaped from row.X and squeezed towards it as a whole.
  const bool squeeze = settings.Anamorphic;
  if (pieces.size() == 1) {
    const TRowPiece& piece = pieces.front();
    return RowRings(renderer.StyledEngine(settings, piece.Style), piece.Text, row.X + piece.X, row.Y, reach,
                    frame, masks, squeeze);
  }
  PixelRect clip = frame.Grown(reach);
  if (squeeze) {
    clip.Left = UnsqueezedColumn(clip.Left, row.X);
    clip.Right = UnsqueezedColumn(clip.Right, row.X) + 1;
  }
  PixelRect ink;
  for (const TRowPiece& piece : pieces) {
    ink = ink.United(
        renderer.StyledEngine(settings, piece.Style).InkBox(piece.Text).Shifted(row.X + piece.X, row.Y));
  }
  const PixelRect area = ink.Intersected(clip);
  BitMask& coverage = squeeze ? masks.Shaped : masks.Glyphs;
  if (area.Empty()) {
    masks.Glyphs.Reset({});
    return {};
  }
  // As RowCoverage lays out a mask: R clear pixels around the glyphs, the left edge on a frame word.
  PixelRect grown = area.Grown(reach);
  grown.Left -= ((grown.Left % BitMask::kBitsPerWord) + BitMask::kBitsPerWord) % BitMask::kBitsPerWord;
  coverage.Reset(grown);
  for (const TRowPiece& piece : pieces) {
    renderer.StyledEngine(settings, piece.Style)
        .AddRowCoverage(piece.Text, row.X + piece.X, row.Y, area, coverage);
  }
  if (squeeze) SqueezeColumns(masks.Shaped, row.X, reach, masks.Glyphs);
  return GrowRings(reach, frame, masks);
}

// The line's layout, in the renderer's memory; a line that cannot be laid out ends the run.
const TBlockLayout& LayOutForRun(Renderer& renderer, const TSubtitleLine& line,
                                 const ConversionSettings& settings, int height) {
  TBlockLayout& layout = renderer.Memory().Layout;
  const TLayoutCheck check = LayOutBlocks(renderer, line, settings, height, layout);
  if (check.Problem == LayoutProblem::kRowTooWide) {
    throw InputError("The row \"" + check.Row + "\" is too wide for the frame");
  }
  if (check.Problem == LayoutProblem::kTooTall) {
    throw InputError("The subtitle has " + std::to_string(check.Rows) + " rows: more than the frame holds");
  }
  return layout;
}

}  // namespace

void DrawBlockRows(Renderer& renderer, TLinePicture& picture, const TBlockLayout& layout,
                   const ConversionSettings& settings) {
  const LineColors colors = LineColorsOf(settings);
  const int reach = OutlineReach(settings);
  const PixelRect frame{0, 0, picture.Width, picture.Height};
  RingMasks& masks = MasksFor(renderer, 1).front();
  for (const TPlacedRow& row : layout.Rows) {
    const PixelRect visible =
        PlacedRowRings(renderer, settings, row, layout.PiecesOf(row), reach, frame, masks);
    if (!visible.Empty()) PaintRowPixels(masks, visible, picture, colors);
  }
}

void RenderSubtitleLine(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                        const ConversionSettings& settings, TLinePicture& picture) {
  if (!UsesBlockDrawing(line, placement, settings)) {
    RenderSubtitleLine(renderer, line.Text1(), line.Text2(), settings, picture);
    return;
  }
  StartLinePicture(settings, picture);
  const TBlockLayout& layout = LayOutForRun(renderer, line, settings, picture.Height);
  DrawBlockRows(renderer, picture, layout, settings);
  EndLinePicture(layout.BandTop, layout.BandHeight, picture);
}

void RenderSubtitleLayers(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                          const ConversionSettings& settings, TLineLayers& layers) {
  if (!UsesBlockDrawing(line, placement, settings)) {
    RenderSubtitleLayers(renderer, line.Text1(), line.Text2(), settings, layers);
    return;
  }
  const int height = FrameHeightForFps(settings.FpsText());
  const TBlockLayout& layout = LayOutForRun(renderer, line, settings, height);
  const LineColors colors = LineColorsOf(settings);
  const int reach = OutlineReach(settings);
  const PixelRect frame{0, 0, kFrameWidth, height};

  // One set of masks per row: the layers can only be sized once every row's reach is known.
  std::vector<RingMasks>& masks = MasksFor(renderer, layout.Rows.size());
  std::vector<PixelRect>& visible = renderer.Memory().Visible;
  visible.clear();
  PixelRect held;
  for (size_t i = 0; i < layout.Rows.size(); ++i) {
    const TPlacedRow& row = layout.Rows[i];
    visible.push_back(PlacedRowRings(renderer, settings, row, layout.PiecesOf(row), reach, frame, masks[i]));
    held = held.United(visible.back());
  }
  StartLayers(layers, height, colors, held);
  for (size_t i = 0; i < visible.size(); ++i) {
    if (!visible[i].Empty()) PaintRowLayers(masks[i], visible[i], layers);
  }
  layers.BandTop = layout.BandTop;
  layers.BandHeight = layout.BandHeight;
  CoverInk(layers);
}

}  // namespace quilldeck
