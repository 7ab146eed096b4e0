// The generation run has three ways from a line to its bytes: layer masks straight to runs (nothing
// shows the picture), a full picture drawn by dilation (a preview is attached), and the literal repeated
// drawing. All three must write the same files, byte for byte, the first also with the portable kernels in
// place of the AVX-512 ones; and the layer encoder must code exactly the pixels the layers stand for,
// whatever the colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render/line_layers.h"
#include "render/line_picture.h"
#include "render/line_renderer.h"
#include "render/simd/kernels.h"
#include "support/portable_kernels.h"
#include "support/repeated_drawing.h"
#include "support/single_unit.h"
#include "vobsub/conversion_session.h"
#include "vobsub/spu_encoder.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

class QuietFeedback final : public UserFeedback {
 public:
  void ShowMessage(std::string_view) override {}
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small film that reaches the corners of the drawing: one- and two-row lines, rows whose rings meet,
// descenders, Greek and Hebrew, an empty first row, a row running off the frame's side.
std::string FilmText() {
  const char* rows[][2] = {
      {"The quick brown fox jumps over", "the lazy dog, again and again."},
      {"One row only, with gjpqy below", ""},
      {"", "Only the second row here"},
      {"Καλημέρα σας, τι κάνετε;", "Πολύ καλά, ευχαριστώ."},
      {"שלום עולם", "mixed שלום text"},
      {"|||||||||||||||||||||||||||||||", "WWWWWWWWWWWWWWWWWWWWWW"},
      {"a", "b"},
      {"Commas, dots... and (brackets)!", "\"Quotes\" and 'apostrophes'"},
      {"A long row of ordinary words that the frame cannot hold in one piece at all", "and a second"},
  };
  std::string text;
  int n = 0;
  for (const auto& r : rows) {
    char timing[64];
    std::snprintf(timing, sizeof timing, "00:00:%02d,000 --> 00:00:%02d,500", 2 * n, 2 * n + 1);
    text += std::to_string(++n) + "\r\n" + timing + "\r\n" + r[0] + "\r\n";
    if (r[1][0] != '\0') text += std::string(r[1]) + "\r\n";
    text += "\r\n";
  }
  return text;
}

// kPortableLayers: the layer path with the portable code in place of the AVX-512 forms (the same as
// kLayers on a processor without them).
// kPicture: the picture path, each line's picture also compared with the literal repeated drawing.
enum class Path { kLayers, kPortableLayers, kPicture };

struct Outputs {
  std::string idx, sub;
  int unlike_repeated = 0;  // pictures that differ from the repeated drawing's
};

Outputs Convert(const fs::path& dir, const ConversionSettings& settings, Path path) {
  const fs::path out = dir / std::to_string(static_cast<int>(path));
  fs::create_directories(out);
  QuietFeedback feedback;
  ConversionSession session(feedback);
  session.Flags.CommandLineMode = true;
  session.Settings = settings;
  session.Settings.SubtitleFileName = (dir / "film.srt").string();
  session.OutputDir = out.string();
  int shown = 0;
  int unlike_repeated = 0;
  if (path == Path::kPicture) {
    session.OnLineRendered = [&](const TSubtitleLine& line, const TLinePicture& drawn) {
      ++shown;
      TLinePicture repeated;
      test::RenderSubtitleLineRepeated(session.LineRenderer(), line, session.CurrentSubtitle()->Placement(),
                                       session.Settings, repeated);
      if (repeated.Pixels != drawn.Pixels || repeated.BandTop != drawn.BandTop ||
          repeated.BandHeight != drawn.BandHeight)
        ++unlike_repeated;
    };
  }
  const test::PortableKernelsScope kernels(path == Path::kPortableLayers);
  EXPECT_TRUE(session.LoadSubtitleFile(session.Settings.SubtitleFileName));
  // Rows too wide for the width check are wanted here (they run off the frame's sides), so the run
  // goes ahead without it.
  session.Flags.SubtitleReady = session.Flags.WidthCheckPassed = true;
  session.Start();
  EXPECT_EQ(session.LastOutcome(), RunOutcome::kCompleted) << session.LastError();
  if (path == Path::kPicture) EXPECT_GT(shown, 0);
  return {ReadFile(out / "film.idx"), ReadFile(out / "film.sub"), unlike_repeated};
}

TEST(RenderPaths, AllThreeWriteTheSameBytes) {
  struct Case {
    const char* name;
    const char* font;
    int size;
    int style;
    int outline_index;  // -1: no outline entry
    int offset, offset_or;
    int align, fps;
    int text_color, outline_color, antialias_color;
    bool anamorphic = false;
    bool wrap = false;
  } const cases[] = {
      {"defaults", "Arial", 20, 0, 1, 30, -4, 0, 2, 2, 0, 1},
      {"bold italic underline, rows collide", "DejaVu Sans", 24, kStyleBold | kStyleItalic | kStyleUnderline,
       2, 30, 10, 0, 2, 12, 6, 9},
      {"strike-out, right aligned, NTSC", "Times New Roman", 22, kStyleStrikeOut, 0, 60, -14, 2, 4, 2, 0, 1},
      {"text and outline one colour", "Arial", 20, 0, 2, 30, -4, 1, 2, 2, 2, 1},
      {"all three one colour", "Arial", 20, 0, 1, 30, -4, 0, 2, 10, 10, 10},
      {"no outline entry", "Arial", 20, 0, -1, 30, -4, 0, 2, 2, 0, 1},
      {"raised past the top edge", "Arial", 72, 0, 2, 520, 10, 0, 2, 2, 0, 1},
      {"below the bottom edge, large", "Arial", 48, 0, 2, -20, -14, 0, 3, 2, 0, 1},
      {"16:9, italic, left aligned", "DejaVu Sans", 24, kStyleItalic, 2, 30, -4, 1, 2, 2, 0, 1, true},
      {"16:9, larger than the frame", "Arial", 72, kStyleUnderline, 1, 30, -4, 0, 3, 2, 0, 1, true},
      {"wrapped rows", "Arial", 20, 0, 2, 30, -4, 0, 2, 2, 0, 1, false, true},
      {"wrapped rows, italic, overlap 10, NTSC", "DejaVu Sans", 20, kStyleItalic, 1, 0, 10, 1, 4, 2, 0, 1,
       false, true},
      {"wrapped rows, 16:9, italic, right aligned", "DejaVu Sans", 24, kStyleItalic, 2, 30, -4, 2, 2, 2, 0, 1,
       true, true},
  };
  const fs::path dir = fs::temp_directory_path() / "quilldeck_render_paths";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "film.srt", std::ios::binary) << FilmText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings s;
    s.ResetToDefaults();
    s.FontName = c.font;
    s.FontSize = c.size;
    s.FontStyle = c.style;
    s.SelectOutlineWidth(c.outline_index);
    s.SetOffset(c.offset);
    s.SetOffsetOr(c.offset_or);
    s.SelectAlign(c.align);
    s.SelectFps(c.fps);
    s.SelectColorText(c.text_color);
    s.SelectColorOutline(c.outline_color);
    s.SelectColorAntialias(c.antialias_color);
    s.Anamorphic = c.anamorphic;
    s.WrapRows = c.wrap;
    const Outputs layers = Convert(dir, s, Path::kLayers);
    const Outputs portable = Convert(dir, s, Path::kPortableLayers);
    const Outputs picture = Convert(dir, s, Path::kPicture);
    ASSERT_FALSE(picture.sub.empty());
    EXPECT_EQ(picture.unlike_repeated, 0) << "pictures differ from the repeated drawing's";
    EXPECT_EQ(layers.idx, picture.idx);
    EXPECT_TRUE(layers.sub == picture.sub) << "the layer path's .sub differs from the picture path's";
    EXPECT_EQ(portable.idx, picture.idx);
    EXPECT_TRUE(portable.sub == picture.sub)
        << "the portable layer path's .sub differs from the picture path's";
  }
  fs::remove_all(dir);
}

// Random layers and the picture they stand for code to the same unit, for colour sets where layers
// share a colour, where a layer is the key blue, and where a layer's colour is none of the drawing
// colours; with bands that reach past the held rows and past the frame, with stretches longer than one
// code word holds and with rows of hundreds of one-pixel runs. Every run coder this processor has is
// checked against the picture coder.
TEST(LayerEncoding, CodesTheSamePixelsAsThePicture) {
  constexpr Pixel kBlue = PixelFromColor(kKeyBlue);
  const DrawingColors drawing{MakeColor(255, 255, 255), MakeColor(0, 0, 0), MakeColor(128, 128, 128)};
  const Pixel white = PixelFromColor(drawing.Text), black = PixelFromColor(drawing.Outline),
              grey = PixelFromColor(drawing.Antialias), red = PixelFromColor(MakeColor(255, 0, 0));
  struct Case {
    const char* name;
    Pixel text, antialias, outline;
    int band_top, band_height;
    int longest_stretch = 9;
  } const cases[] = {
      {"three colours", white, grey, black, 100, 40},
      {"text and outline alike", white, grey, white, 100, 40},
      {"antialias is the key blue", white, kBlue, black, 100, 40},
      {"an unknown colour", red, grey, black, 100, 40},
      {"all alike", grey, grey, grey, 100, 40},
      {"band past the held rows", white, grey, black, 90, 60},
      {"band past the frame's bottom", white, grey, black, 560, 30},
      {"stretches of up to 600 pixels", white, grey, black, 100, 40, 600},
      {"one-pixel stretches", white, grey, black, 100, 40, 1},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLineLayers layers;
    layers.Height = 576;
    layers.Background = kBlue;
    layers.Colors[TLineLayers::kText] = c.text;
    layers.Colors[TLineLayers::kAntialias] = c.antialias;
    layers.Colors[TLineLayers::kOutline] = c.outline;
    layers.Reset(c.band_top + 4, 32);
    layers.BandTop = c.band_top;
    layers.BandHeight = c.band_height;
    TLinePicture picture;
    picture.Resize(720, 576);
    std::fill(picture.Pixels.begin(), picture.Pixels.end(), kBlue);
    picture.BandTop = c.band_top;
    picture.BandHeight = c.band_height;
    for (int y = layers.Top; y < std::min(layers.Top + layers.Rows, 576); ++y) {
      // Stretches of one layer of random length, with both frame edges among the places touched.
      for (int x = 0; x < 720;) {
        const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(c.longest_stretch));
        const int layer = static_cast<int>(random() % 5);  // 3 and 4: left blank
        for (int i = x; i < std::min(x + length, 720); ++i) {
          if (layer < TLineLayers::kLayers) {
            layers.Row(y, static_cast<TLineLayers::Layer>(layer))[i / 64] |= uint64_t{1} << (i % 64);
            picture.Row(y)[i] = layers.Colors[layer];
          }
        }
        x += length;
      }
    }
    const std::vector<uint8_t> from_picture = test::EncodeSubPicture(picture, drawing, 2000);
    for (const bool portable : {true, false}) {
      const test::PortableKernelsScope kernels(portable);
      SCOPED_TRACE(simd::ActiveKernels().Name);
      std::vector<uint8_t> from_layers;
      test::EncodeSubPicture(layers, drawing, 2000, from_layers);
      EXPECT_EQ(from_layers, from_picture);
    }
  }
}

// Pixel 719 is coded as one more pixel of the row's last run, whatever its colour. When that last run is
// longer than one code word and splits right before pixel 719 (it starts at column 464 or 209), the
// last piece still has the run's value.
TEST(LayerEncoding, ThePixelAfterASplitLastRunTakesTheRunsValue) {
  constexpr Pixel kBlue = PixelFromColor(kKeyBlue);
  const DrawingColors drawing{MakeColor(255, 255, 255), MakeColor(0, 0, 0), MakeColor(128, 128, 128)};
  const Pixel white = PixelFromColor(drawing.Text);
  TLineLayers layers;
  layers.Height = 576;
  layers.Background = kBlue;
  layers.Colors[TLineLayers::kText] = white;
  layers.Colors[TLineLayers::kAntialias] = PixelFromColor(drawing.Antialias);
  layers.Colors[TLineLayers::kOutline] = PixelFromColor(drawing.Outline);
  layers.Reset(100, 4);
  layers.BandTop = 100;
  layers.BandHeight = 4;
  TLinePicture picture;
  picture.Resize(720, 576);
  std::fill(picture.Pixels.begin(), picture.Pixels.end(), kBlue);
  picture.BandTop = 100;
  picture.BandHeight = 4;
  // Text at the column before the last run and at pixel 719, background between.
  const int last_run_starts[] = {464, 209, 465, 1};
  for (int row = 0; row < 4; ++row) {
    const int y = 100 + row;
    for (const int x : {last_run_starts[row] - 1, 719}) {
      if (x < 1) continue;
      layers.Row(y, TLineLayers::kText)[x / 64] |= uint64_t{1} << (x % 64);
      picture.Row(y)[x] = white;
    }
  }
  const std::vector<uint8_t> from_picture = test::EncodeSubPicture(picture, drawing, 2000);
  for (const bool portable : {true, false}) {
    const test::PortableKernelsScope kernels(portable);
    SCOPED_TRACE(simd::ActiveKernels().Name);
    std::vector<uint8_t> from_layers;
    test::EncodeSubPicture(layers, drawing, 2000, from_layers);
    EXPECT_EQ(from_layers, from_picture);
  }
}

}  // namespace
}  // namespace quilldeck
