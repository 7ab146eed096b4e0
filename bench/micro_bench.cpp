// The steps of a conversion one by one, on the kind of line a film holds: two rows of ordinary words.
// The width check of a whole film reads the SRT named by QUILLDECK_BENCH_FILM (bench/make_film.py
// writes one); without it that benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "job/run_flags.h"
#include "job/user_feedback.h"
#include "render/frame_geometry.h"
#include "render/line_layers.h"
#include "render/line_picture.h"
#include "render/line_renderer.h"
#include "render/simd/kernels.h"
#include "render/text_engine.h"
#include "render/width_check.h"
#include "subtitle/subtitle.h"
#include "support/portable_kernels.h"
#include "support/repeated_drawing.h"
#include "support/single_unit.h"
#include "support/whole_row_engine.h"
#include "vobsub/palette.h"
#include "vobsub/ps_packer.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {
namespace {

constexpr std::string_view kRow1 = "Animal air much live before us will";
constexpr std::string_view kRow2 = "Before sound end it think like answer?";
constexpr double kDurationMs = 2500;
constexpr double kStartMs = 3600000;

class QuietFeedback final : public UserFeedback {
 public:
  void ShowMessage(std::string_view) override {}
};

ConversionSettings DefaultSettings() {
  ConversionSettings s;
  s.ResetToDefaults();
  return s;
}

Renderer& TheRenderer() {
  static Renderer renderer;
  return renderer;
}

TextEngine& Engine() {
  return TheRenderer().Engine();
}

TLineLayout LayoutOf(const ConversionSettings& s, int height) {
  return LayOutLine(Engine(), kRow1, kRow2, s, height);
}

// Distinct rows of ordinary words, more than the shaped-row cache keeps, so every Measure shapes.
std::vector<std::string> DistinctRows(size_t count) {
  static const char* const kWords[] = {"the",   "of",    "and",   "water",  "people", "sound",  "little",
                                       "house", "point", "page",  "letter", "mother", "answer", "found",
                                       "study", "still", "learn", "should", "around", "large"};
  std::vector<std::string> rows;
  uint32_t state = 12345;
  for (size_t i = 0; i < count; ++i) {
    std::string row;
    while (row.size() < 30) {
      state = state * 1664525u + 1013904223u;
      if (!row.empty()) row += ' ';
      row += kWords[(state >> 16) % std::size(kWords)];
    }
    row += ' ';
    row += std::to_string(i);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows that never repeat, of words that do (and a number of its own each). Argument 0: every row shaped
// whole; 1: a word at a time, the words remembered.
void BM_MeasureRowShaped(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  const std::vector<std::string> rows = DistinctRows(40000);
  test::WholeRowEngine whole;
  TextEngine by_words;
  TextEngine& engine = state.range(0) == 0 ? whole : by_words;
  engine.SelectFont(SubtitleFont(s));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.Measure(rows[i]));
    i = (i + 1) % rows.size();
  }
}
BENCHMARK(BM_MeasureRowShaped)->ArgName("words")->Arg(0)->Arg(1);

void BM_MeasureRowCached(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  Engine().SelectFont(SubtitleFont(s));
  for (auto _ : state) benchmark::DoNotOptimize(Engine().Measure(kRow1));
}
BENCHMARK(BM_MeasureRowCached);

// Both rows with their rings drawn into a frame; arg 0 by dilation, 1 by repeated drawing.
void BM_DrawRows(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  TLinePicture picture = RenderSubtitleLine(TheRenderer(), kRow1, kRow2, s);
  const TLineLayout layout = LayoutOf(s, picture.Height);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      DrawRows(TheRenderer(), picture, kRow1, kRow2, layout, s);
    } else {
      test::DrawRowsRepeated(TheRenderer().Engine(), picture, kRow1, kRow2, layout, s);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawRows)->Arg(0)->Arg(1)->ArgName("repeated");

// A whole line as the generation run makes it: a full key-blue frame with the rows drawn (the path of
// a run that shows its pictures), or the layer masks (the path of the command line).
void BM_RenderLinePicture(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  TLinePicture picture;
  for (auto _ : state) {
    RenderSubtitleLine(TheRenderer(), kRow1, kRow2, s, picture);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderLinePicture);

// Argument 0: the portable dilation; 1: the AVX-512 one where the processor has it.
void BM_RenderLineLayers(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  TLineLayers layers;
  if (state.range(0) == 1 && simd::VectorKernels() == nullptr) {
    state.SkipWithError("this processor has no AVX-512 VBMI2");
    return;
  }
  const test::PortableKernelsScope kernels(state.range(0) == 0);
  for (auto _ : state) {
    RenderSubtitleLayers(TheRenderer(), kRow1, kRow2, s, layers);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderLineLayers)->ArgName("vector")->Arg(0)->Arg(1);

void BM_EncodeBandFromPicture(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  const TLinePicture picture = RenderSubtitleLine(TheRenderer(), kRow1, kRow2, s);
  const DrawingColors colors = DrawingColorsOf(s);
  std::vector<uint8_t> unit;
  SubPictureEncoder encoder;
  for (auto _ : state) {
    encoder.Encode(picture, colors, kDurationMs, unit);
    benchmark::DoNotOptimize(unit.data());
  }
  state.counters["unit_bytes"] = static_cast<double>(unit.size());
}
BENCHMARK(BM_EncodeBandFromPicture);

// Argument 0: the portable run coder; 1: the AVX-512 one (skipped where the processor lacks it).
void BM_EncodeBandFromLayers(benchmark::State& state) {
  if (state.range(0) == 1 && simd::VectorKernels() == nullptr) {
    state.SkipWithError("this processor has no AVX-512 VBMI2");
    return;
  }
  const ConversionSettings s = DefaultSettings();
  TLineLayers layers;
  RenderSubtitleLayers(TheRenderer(), kRow1, kRow2, s, layers);
  const DrawingColors colors = DrawingColorsOf(s);
  std::vector<uint8_t> unit;
  SubPictureEncoder encoder;
  const test::PortableKernelsScope kernels(state.range(0) == 0);
  for (auto _ : state) {
    encoder.Encode(layers, colors, kDurationMs, unit);
    benchmark::DoNotOptimize(unit.data());
  }
  state.counters["unit_bytes"] = static_cast<double>(unit.size());
}
BENCHMARK(BM_EncodeBandFromLayers)->ArgName("vector")->Arg(0)->Arg(1);

void BM_PackUnit(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  const std::vector<uint8_t> unit = test::EncodeSubPicture(RenderSubtitleLine(TheRenderer(), kRow1, kRow2, s),
                                                           DrawingColorsOf(s), kDurationMs);
  std::vector<uint8_t> packs;
  for (auto _ : state) {
    packs.clear();
    benchmark::DoNotOptimize(PackSubPictureUnit(unit, kStartMs, packs));
  }
  state.counters["packs"] = static_cast<double>(packs.size() / kPackSize);
}
BENCHMARK(BM_PackUnit);

// The width check over a whole film. Arg 0: a second check in the same font (its words are shaped
// already, its rows are laid out again from them); arg 1: the font changed since the last check, so every
// row is shaped again (the settings window's re-check).
void BM_WidthCheckFilm(benchmark::State& state) {
  const char* film = std::getenv("QUILLDECK_BENCH_FILM");
  if (film == nullptr) {
    state.SkipWithError("QUILLDECK_BENCH_FILM is not set");
    return;
  }
  QuietFeedback feedback;
  TSubtitle subtitle;
  subtitle.LoadFromFile(film, true, feedback);
  ConversionSettings s = DefaultSettings();
  s.SubtitleFileName = film;
  const bool refont = state.range(0) != 0;
  int size = s.FontSize;
  JobFlags flags;
  flags.CommandLineMode = true;
  CheckSubtitleWidths(TheRenderer(), s, subtitle, flags, feedback);
  for (auto _ : state) {
    if (refont) s.FontSize = size = size == 20 ? 21 : 20;
    CheckSubtitleWidths(TheRenderer(), s, subtitle, flags, feedback);
    if (!flags.WidthCheckPassed) state.SkipWithError("the film does not pass the width check");
  }
  state.counters["lines"] = subtitle.Count();
}
BENCHMARK(BM_WidthCheckFilm)->Arg(0)->Arg(1)->ArgName("refont")->Unit(benchmark::kMillisecond);

// One preview redraw as the main window does it: the 720 x 576 background copied into a picture, the
// rows placed and drawn.
void BM_PreviewRedraw(benchmark::State& state) {
  const ConversionSettings s = DefaultSettings();
  const int height = FrameHeightForFps(s.FpsText());
  std::vector<Pixel> background(static_cast<size_t>(kFrameWidth) * height);
  for (size_t i = 0; i < background.size(); ++i)
    background[i] = 0xFF000000u | static_cast<Pixel>(i * 2654435761u);
  for (auto _ : state) {
    TLinePicture picture;
    picture.Width = kFrameWidth;
    picture.Height = height;
    picture.Pixels = background;
    Engine().SelectFont(SubtitleFont(s));
    const TextExtent row1 = Engine().Measure(kRow1);
    const TextExtent row2 = Engine().Measure(kRow2);
    const TLineLayout layout = PlaceLine(height, s.AlignText(), s.Offset, s.OffsetOr, row1.Width, row1.Height,
                                         row2.Width, row2.Height);
    DrawRows(TheRenderer(), picture, kRow1, kRow2, layout, s);
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quilldeck

BENCHMARK_MAIN();
