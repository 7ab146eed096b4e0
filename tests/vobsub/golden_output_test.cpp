// The unattended fifteen-parameter run, step by step as quilldeck-cli takes it, on small films, must write
// the same .idx/.sub bytes as recorded with Debian's fonts (fonts-liberation2 for Arial and Times New
// Roman, fonts-dejavu-core for DejaVu Sans). Stored settings and batch lines rely on these bytes: a change
// of any checksum here is a change of the program's output, never a refactoring.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "job/command_line.h"
#include "vobsub/conversion_session.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

class QuietFeedback final : public UserFeedback {
 public:
  void ShowMessage(std::string_view) override {}
};

// 64-bit FNV-1a, enough to tell two outputs apart without a dependency.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two-row cues, a one-row cue, a second row alone, descenders and punctuation.
constexpr std::string_view kTwoRowSrt =
    "1\r\n00:00:01,000 --> 00:00:03,500\r\nThe quick brown fox jumps over\r\nthe lazy dog, gjpqy "
    "below.\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:05,000\r\nOne row only!\r\n\r\n"
    "3\r\n00:00:05,000 --> 00:00:07,250\r\n\"Quotes\", (brackets) and 'apostrophes'\r\n"
    "WWWWW iiiii MMMMM\r\n\r\n";

// Right-to-left rows, alone and mixed with left-to-right words, and Greek.
constexpr std::string_view kRtlSrt =
    "1\r\n00:00:00,500 --> 00:00:02,000\r\nשלום עולם\r\nmixed שלום text 123\r\n\r\n"
    "2\r\n00:00:02,000 --> 00:00:04,000\r\nΚαλημέρα σας, τι κάνετε;\r\n\r\n";

// Frame-based: the frame rate on the first line, "|" between rows.
constexpr std::string_view kFrameTxt =
    "{1}{1}25.000\r\n{25}{75}First row|second row\r\n{100}{160}Only one row here\r\n"
    "{200}{260}Line three|with two rows\r\n";

struct Fixture {
  const char* file_name;
  std::string_view text;
};
constexpr Fixture kFixtures[] = {
    {"two_rows.srt", kTwoRowSrt},
    {"rtl.srt", kRtlSrt},
    {"frames.txt", kFrameTxt},
};

// Positions 2 to 15 of a batch line (the file name is added per fixture), and the checksums of the
// .idx and .sub it writes.
struct Case {
  const char* name;
  const char* fixture;
  std::array<const char*, kParameterCount - 1> parameters;
  uint64_t idx, sub;
};

// fontname fontcharset fontstyle fontsize align offset offsetor outline colorantalias coloroutline
// colortext lang fps method
const Case kCases[] = {
    {"two-row cues, defaults, PAL",
     "two_rows.srt",
     {"Arial", "1", "0", "20", "0", "30", "-4", "2", "1", "0", "2", "41", "2", "2"},
     0x8b0e43d972e7506a,
     0xbe322b1cbbd4f161},
    {"two-row cues, bold italic, outline 2, NTSC, PC palette",
     "two_rows.srt",
     {"Arial", "1", "3", "24", "0", "30", "-4", "0", "1", "0", "2", "29", "3", "0"},
     0x4a611a39519fa6b9,
     0x2095b8ab4ea8a1c4},
    {"two-row cues, underline strike-out, outline 3, right, DVD palette",
     "two_rows.srt",
     {"Times_New_Roman", "1", "12", "22", "2", "60", "10", "1", "9", "6", "12", "29", "2", "1"},
     0xd81c9c659c00a1cf,
     0xfbd5b78fee10109d},  // the one-row cue's band holds its underline's outline below the row (overlap 10)
    {"right-to-left rows, DejaVu Sans, left, safe colours",
     "rtl.srt",
     {"DejaVu_Sans", "1", "0", "26", "1", "40", "-14", "2", "1", "0", "2", "41", "2", "3"},
     0x8e29807dd5b530e4,
     0x577670eb97665877},
    {"right-to-left rows, NTSC 23.976, bold",
     "rtl.srt",
     {"Arial", "1", "1", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "0", "2"},
     0x8f4d6f65e278500b,
     0xc487a458b028c05e},
    {"frame-based rows, defaults, PAL",
     "frames.txt",
     {"Arial", "1", "0", "20", "0", "30", "-4", "2", "1", "0", "2", "41", "2", "2"},
     0xcd241ec5eed363f8,
     0xb5d789debd3d4bec},
    {"frame-based rows, large italic, NTSC 29.970, no method",
     "frames.txt",
     {"DejaVu_Sans", "1", "2", "40", "0", "120", "0", "0", "4", "3", "5", "29", "3", "x"},
     0xc30f2f91d3c2fbd3,
     0x2fdc59db5d6a83ce},
};

// The same steps as quilldeck-cli's unattended run.
void RunBatchLine(const CommandLineParameters& params, const fs::path& out_dir) {
  QuietFeedback feedback;
  ConversionSession session(feedback);
  session.Flags.CommandLineMode = true;
  session.OutputDir = out_dir.string();
  ApplyFirstPortion(params, session.Settings);
  ASSERT_TRUE(session.LoadSubtitleFile(session.Settings.SubtitleFileName));
  session.CheckLoadedSubtitle();
  session.Settings.RefreshColorBoxes();
  ApplySecondPortion(params, session.Settings);
  ASSERT_EQ(session.Start(), RunOutcome::kCompleted) << session.LastError();
}

TEST(GoldenOutput, BatchLineWritesTheRecordedBytes) {
  const fs::path dir = fs::temp_directory_path() / "quilldeck_golden_output";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const Fixture& f : kFixtures) std::ofstream(dir / f.file_name, std::ios::binary) << f.text;
  int run = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / std::to_string(run++);
    fs::create_directories(out);
    CommandLineParameters params;
    params.Texts[0] = (dir / c.fixture).string();
    for (size_t i = 0; i < c.parameters.size(); ++i) params.Texts[i + 1] = c.parameters[i];
    RunBatchLine(params, out);
    const fs::path stem = out / fs::path(c.fixture).stem();
    const std::string idx = ReadFile(stem.string() + ".idx"), sub = ReadFile(stem.string() + ".sub");
    ASSERT_FALSE(sub.empty());
    char got[64];
    std::snprintf(got, sizeof got, "0x%016llx, 0x%016llx", static_cast<unsigned long long>(Fnv1a(idx)),
                  static_cast<unsigned long long>(Fnv1a(sub)));
    EXPECT_EQ(Fnv1a(idx), c.idx) << "now " << got;
    EXPECT_EQ(Fnv1a(sub), c.sub) << "now " << got;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quilldeck
