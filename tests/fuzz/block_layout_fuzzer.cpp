// Lays out and draws lines of styled, placed rows, as the tolerant reader gives them, with wrapping on
// or off: every row it places lies inside the frame, the band starts on an even row and holds them, a
// refused line is refused by the run as well, and the layer masks, the picture and (for short lines) the
// literal repeated drawing give the same pixels.
//
// Input: eight setting bytes (see ReadSettings), then the rows, one per line feed. A row's first byte is
// its form: bits 0-3 the span's style, bit 4 the start of a new block, bits 5-7 with the next byte's low
// bits the block's keypad alignment; a '|' in a row starts a new span with the next style.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "job/conversion_settings.h"
#include "job/errors.h"
#include "render/block_layout.h"
#include "render/frame_geometry.h"
#include "render/line_layers.h"
#include "render/line_renderer.h"
#include "render/text_engine.h"
#include "render/width_check.h"
#include "support/repeated_drawing.h"

namespace {

using quilldeck::ConversionSettings;
using quilldeck::TLinePicture;

constexpr int kMaxFontSize = 120;
constexpr size_t kMaxTextBytes = 240;
constexpr size_t kMaxOracleTextBytes = 16;
constexpr int kMaxOracleFontSize = 48;

constexpr std::string_view kFontNames[] = {"Arial", "DejaVu Sans", "No Such Font Family"};

ConversionSettings ReadSettings(quilldeck::fuzz::ByteReader& in) {
  ConversionSettings s;
  s.ResetToDefaults();
  s.FontSize = in.Int(0, kMaxFontSize);
  s.Offset = in.Int(ConversionSettings::kOffsetMin - 60, ConversionSettings::kOffsetMax + 80);
  s.OffsetOr = in.Int(ConversionSettings::kOffsetOrMin - 20, ConversionSettings::kOffsetOrMax + 20);
  s.Align = in.Int(-1, 3);
  s.OutlineWidth = in.Int(-1, 2);
  s.Fps = in.Int(-1, 4);
  s.FontStyle = in.Int(0, 15);
  const int flags = in.Byte();
  s.WrapRows = (flags & 1) != 0;
  s.FontName = kFontNames[static_cast<size_t>(flags >> 1) % std::size(kFontNames)];
  return s;
}

quilldeck::TSubtitleLine ReadLine(std::string_view text) {
  quilldeck::TSubtitleLine line;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto form = row.empty() ? 0u : static_cast<uint8_t>(row[0]);
    if (!row.empty()) row.remove_prefix(1);
    if (line.Blocks.empty() || (form & 0x10) != 0) {
      line.Blocks.emplace_back();
      line.Blocks.back().Alignment = static_cast<int>(form >> 5) + (row.empty() ? 0 : (row[0] & 3)) * 8 % 10;
    }
    quilldeck::TStyledRow styled;
    int style = form & 0xF;
    for (;;) {
      const size_t bar = row.find('|');
      styled.push_back({std::string(row.substr(0, bar)), style});
      if (bar == std::string_view::npos) break;
      row.remove_prefix(bar + 1);
      style = (style + 1) & 0xF;
    }
    line.Blocks.back().Rows.push_back(std::move(styled));
  }
  return line;
}

quilldeck::Renderer& TheRenderer() {
  static quilldeck::Renderer renderer;
  return renderer;
}

quilldeck::TextEngine& Engine() {
  return TheRenderer().Engine();
}

TLinePicture PictureOf(const quilldeck::TLineLayers& layers) {
  TLinePicture picture;
  picture.Resize(layers.Width, layers.Height);
  for (int y = 0; y < layers.Height; ++y) {
    quilldeck::Pixel* out = picture.Row(y);
    for (int x = 0; x < layers.Width; ++x) out[x] = layers.Background;
    for (int layer = 0; layer < quilldeck::TLineLayers::kLayers; ++layer) {
      const uint64_t* bits = layers.Row(y, static_cast<quilldeck::TLineLayers::Layer>(layer));
      if (bits == nullptr) continue;
      for (int x = 0; x < layers.Width; ++x) {
        if ((bits[x / 64] >> (x % 64)) & 1) out[x] = layers.Colors[layer];
      }
    }
  }
  return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quilldeck::fuzz::ByteReader in(std::span(data, size));
  const ConversionSettings settings = ReadSettings(in);
  const std::string_view text = in.Rest().substr(0, kMaxTextBytes);
  const quilldeck::TSubtitleLine line = ReadLine(text);
  const int height = quilldeck::FrameHeightForFps(settings.FpsText());

  quilldeck::TBlockLayout layout;
  const quilldeck::TLayoutCheck check =
      quilldeck::LayOutBlocks(TheRenderer(), line, settings, height, layout);
  TLinePicture picture;
  if (check.Problem != quilldeck::LayoutProblem::kNone) {
    bool refused = false;
    try {
      quilldeck::RenderSubtitleLine(TheRenderer(), line, quilldeck::LinePlacement::kBlocks, settings,
                                    picture);
    } catch (const quilldeck::InputError&) {
      refused = true;
    }
    QD_FUZZ_CHECK(refused);
    return 0;
  }
  QD_FUZZ_CHECK(layout.BandTop % 2 == 0);
  for (const quilldeck::TPlacedRow& row : layout.Rows) {
    QD_FUZZ_CHECK(row.Y >= 0 && row.Y + row.Height <= height);
    QD_FUZZ_CHECK(row.Y >= layout.BandTop && row.Y + row.Height <= layout.BandTop + layout.BandHeight);
    QD_FUZZ_CHECK(row.Width <= quilldeck::kMaxRowWidth);
  }

  quilldeck::RenderSubtitleLine(TheRenderer(), line, quilldeck::LinePlacement::kBlocks, settings, picture);
  quilldeck::TLineLayers layers;
  quilldeck::RenderSubtitleLayers(TheRenderer(), line, quilldeck::LinePlacement::kBlocks, settings, layers);
  QD_FUZZ_CHECK(PictureOf(layers).Pixels == picture.Pixels);
  QD_FUZZ_CHECK(layers.BandTop == picture.BandTop && layers.BandHeight == picture.BandHeight);
  if (text.size() <= kMaxOracleTextBytes && settings.FontSize <= kMaxOracleFontSize) {
    TLinePicture reference;
    quilldeck::test::RenderSubtitleLineRepeated(TheRenderer(), line, quilldeck::LinePlacement::kBlocks,
                                                settings, reference);
    QD_FUZZ_CHECK(reference.Pixels == picture.Pixels);
  }
  return 0;
}
