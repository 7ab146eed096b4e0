#include "render/line_renderer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "render/bit_mask.h"

namespace quilldeck {

namespace {

// The antialias ring is always one pixel wide.
constexpr int kAntialiasReach = 1;
// Outline widths beyond this are drawn at this width; the settings offer 2 to 4.
constexpr int kMaxOutlineReach = 32;

struct RowColors {
  Pixel Text;
  Pixel Outline;
  Pixel Antialias;
};

RowColors ColorsOf(const ConversionSettings& settings) {
  return {PixelFromColor(settings.ColorText.Selected()), PixelFromColor(settings.ColorOutline.Selected()),
          PixelFromColor(settings.ColorAntialias.Selected())};
}

// Working masks of the dilation path. One set per thread, kept from line to line so that a warmed-up
// renderer does not allocate.
struct RingMasks {
  BitMask Glyphs;
  BitMask Scratch;
  BitMask Inner;  // within 1 of the glyphs
  BitMask Outer;  // within R of the glyphs
};

uint64_t BitsFrom(int from, int to) {
  const uint64_t upper = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upper & ~((uint64_t{1} << from) - 1);
}

void DrawRowDilated(TextEngine& engine, TLinePicture& picture, std::string_view text, int x, int y, int reach,
                    const RowColors& colors) {
  thread_local RingMasks masks;
  const PixelRect frame{0, 0, picture.Width, picture.Height};
  // Glyph pixels farther than R outside the frame cannot colour a frame pixel.
  engine.RowCoverage(text, x, y, frame.Grown(reach), reach, masks.Glyphs);
  const PixelRect& area = masks.Glyphs.Area();
  const PixelRect visible = area.Intersected(frame);
  if (visible.Empty()) return;
  DilateSquare(masks.Glyphs, kAntialiasReach, masks.Scratch, masks.Inner);
  DilateSquare(masks.Glyphs, reach, masks.Scratch, masks.Outer);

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
      uint64_t bits = outer[k] & BitsFrom(std::max(first_bit - k * 64, 0), std::min(end_bit - k * 64, 64));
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

void DrawRowRepeated(TextEngine& engine, TLinePicture& picture, std::string_view text, int x, int y,
                     int reach, const RowColors& colors) {
  if (text.empty()) return;
  for (int dx = -reach; dx <= reach; ++dx) {
    for (int dy = -reach; dy <= reach; ++dy) engine.DrawText(picture, x + dx, y + dy, text, colors.Outline);
  }
  for (int dx = -kAntialiasReach; dx <= kAntialiasReach; ++dx) {
    for (int dy = -kAntialiasReach; dy <= kAntialiasReach; ++dy) {
      engine.DrawText(picture, x + dx, y + dy, text, colors.Antialias);
    }
  }
  engine.DrawText(picture, x, y, text, colors.Text);
}

}  // namespace

FontSpec SubtitleFont(const ConversionSettings& settings) {
  return FontSpec{settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset};
}

int OutlineReach(const ConversionSettings& settings) {
  return std::clamp(settings.OutlineWidthPixels(), kAntialiasReach, kMaxOutlineReach);
}

void DrawRows(TextEngine& engine, TLinePicture& picture, std::string_view text1, std::string_view text2,
              const TLineLayout& layout, const ConversionSettings& settings, RenderMode mode) {
  if (mode == RenderMode::kRepeatedDraws) {
    DrawRowsRepeated(engine, picture, text1, text2, layout, settings);
    return;
  }
  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  const RowColors colors = ColorsOf(settings);
  const int reach = OutlineReach(settings);
  DrawRowDilated(engine, picture, text1, layout.Row1X, layout.Row1Y, reach, colors);
  DrawRowDilated(engine, picture, text2, layout.Row2X, layout.Row2Y, reach, colors);
}

void DrawRowsRepeated(TextEngine& engine, TLinePicture& picture, std::string_view text1,
                      std::string_view text2, const TLineLayout& layout, const ConversionSettings& settings) {
  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  const RowColors colors = ColorsOf(settings);
  const int reach = OutlineReach(settings);
  DrawRowRepeated(engine, picture, text1, layout.Row1X, layout.Row1Y, reach, colors);
  DrawRowRepeated(engine, picture, text2, layout.Row2X, layout.Row2Y, reach, colors);
}

void RenderSubtitleLine(TextEngine& engine, std::string_view text1, std::string_view text2,
                        const ConversionSettings& settings, TLinePicture& picture, RenderMode mode) {
  const int height = FrameHeightForFps(settings.FpsText());
  if (picture.Width != kFrameWidth || picture.Height != height) picture.Resize(kFrameWidth, height);
  std::fill(picture.Pixels.begin(), picture.Pixels.end(), PixelFromColor(kKeyBlue));

  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  const TextExtent row1 = engine.Measure(text1);
  const TextExtent row2 = engine.Measure(text2);
  const TLineLayout layout =
      PlaceLine(height, settings.AlignText(), settings.Offset, settings.OffsetOr, std::abs(row1.Width),
                std::abs(row1.Height), std::abs(row2.Width), std::abs(row2.Height));
  DrawRows(engine, picture, text1, text2, layout, settings, mode);
  picture.BandTop = layout.BandTop;
  picture.BandHeight = layout.BandHeight;
}

TLinePicture RenderSubtitleLine(TextEngine& engine, std::string_view text1, std::string_view text2,
                                const ConversionSettings& settings, RenderMode mode) {
  TLinePicture picture;
  RenderSubtitleLine(engine, text1, text2, settings, picture, mode);
  return picture;
}

}  // namespace quilldeck
