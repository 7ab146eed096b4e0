// quilldeck-cli end to end: exit codes and messages, and the pair as third-party readers see it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "job/conversion_settings.h"
#include "render/line_renderer.h"
#include "vobsub/spu_encoder.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

// The tests run the command-line program through the shell in a scratch folder made anew for each,
// then check exit codes, messages and the files left behind. The first ones cover the two ways of
// calling it, the fifteen bare parameters and the convert form. The later ones look at the written
// pair itself: byte for byte between one and two jobs, through ffprobe, ffmpeg and mkvmerge, and
// pixel for pixel against the same line drawn in-process by the linked renderer.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshScratchFolder("e2e"); }
  void TearDown() override { RemoveScratchFolder(dir_); }
  fs::path dir_;
};

constexpr const char* kThreeLines =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello world\r\n\r\n"
    "2\r\n00:00:02,400 --> 00:00:04,000\r\nSecond line\r\nwith two rows\r\n\r\n"
    "3\r\n00:01:02,345 --> 00:01:05,000\r\n<i>Third</i>\r\n";

// The fifteen parameters of a batch line with the Defaults' settings.
std::vector<std::string> Params(const std::string& subtitle, std::string size = "20") {
  // Parameters go by position, and the cases below replace entries by index (10 for a colour, 13
  // for the placeholder word), so the order must stay.
  return {subtitle, "Arial", "1", "0", size, "0", "30", "-4", "1", "1", "0", "2", "41", "2", "0"};
}

TEST_F(CliTest, UnattendedRunExitCodesAndMessages) {
  WriteFile(dir_ / "good.srt", kThreeLines);
  WriteFile(dir_ / "film.ass", "[Script Info]\n");
  WriteFile(
      dir_ / "wide.srt",
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nA row far too wide for any DVD frame at this size\r\n\r\n");
  // The .sub file here is a frame-numbered text subtitle, whose name is also the one its output
  // would get.
  WriteFile(dir_ / "frames.sub", "{1}{1}25.000\r\n{25}{50}Hello\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string stderr_has;
  };
  std::vector<Case> cases = {
      {"success", Params("good.srt"), 0, ""},
      {"fourteen parameters",
       [] {
         auto p = Params("good.srt");
         p.pop_back();
         return p;
       }(),
       2, "Usage"},
      {"placeholder word",
       [] {
         auto p = Params("good.srt");
         p[13] = "fps";
         return p;
       }(),
       2, "Usage"},
      {"bad integer", Params("good.srt", "abc"), 2, "\"abc\" is an invalid integer"},
      {"bad colour index",
       [] {
         auto p = Params("good.srt");
         p[10] = "zz";
         return p;
       }(),
       2, "\"zz\" is an invalid integer"},
      {"missing file", Params("none.srt"), 1, "File not found"},
      {"unsupported", Params("film.ass"), 1, "Unsupported Subtitle Format !"},
      {"too wide", Params("wide.srt", "60"), 1, "Please load a Srt/Sub/Txt subtitle."},
      {"input named .sub", Params("frames.sub"), 1, "would overwrite the subtitle file itself"},
  };
  // Taken before any run, so that the refusal to overwrite this file can be checked on its bytes
  // afterwards.
  const std::string frames_before = ReadFile(dir_ / "frames.sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunShell(Cli(c.args), dir_);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, "");
    // An empty expectation is strict here: stderr must hold nothing at all, just as stdout must in
    // every case.
    if (c.stderr_has.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err;
    }
  }
  EXPECT_TRUE(fs::exists(dir_ / "good.idx"));
  EXPECT_TRUE(fs::exists(dir_ / "good.sub"));
  EXPECT_TRUE(fs::exists(dir_ / "good.Quilldeck_Help.txt"));
  // The width is refused before an index is created, so no half-written pair stays behind.
  EXPECT_FALSE(fs::exists(dir_ / "wide.idx"));
  EXPECT_EQ(ReadFile(dir_ / "frames.sub"), frames_before);
  // None of these runs may leave a settings file in the folder it works in.
  EXPECT_FALSE(fs::exists(dir_ / "QuilldeckSettings.ini"));
}

TEST_F(CliTest, TooWideMessageQuotesTheRows) {
  WriteFile(dir_ / "wide.srt",
            "1\r\n00:00:01,000 --> 00:00:02,000\r\nA row far too wide for any DVD frame at this size\r\nrow "
            "two\r\n\r\n");
  const Result r = RunShell(Cli(Params("wide.srt", "60")), dir_);
  // Every line of the message carries the file name, including those that come from line breaks
  // inside it and from the quoted rows. The match is byte for byte, so a change of wording in the
  // program needs the same change here.
  EXPECT_NE(
      r.err.find("wide.srt: The string \nwide.srt: A row far too wide for any DVD frame at this size\n"
                 "wide.srt: row two\nwide.srt: is too long. Please correct the SRT and reload it. You can "
                 "just use a smaler font size."),
      std::string::npos)
      << r.err;
}

TEST_F(CliTest, ConvertFormOptionsAndSummary) {
  WriteFile(dir_ / "a.srt", kThreeLines);
  WriteFile(dir_ / "b.srt", kThreeLines);
  // The letter in the seconds makes the start time unreadable, which gives the run of three files
  // its one failure.
  WriteFile(dir_ / "bad.srt", "1\r\n00:00:0a,000 --> 00:00:02,000\r\nx\r\n");
  fs::create_directories(dir_ / "out");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string stderr_has;
  };
  const std::vector<Case> cases = {
      {"defaults", {"convert", "a.srt"}, 0, ""},
      {"bad fps", {"convert", "--fps", "26", "a.srt"}, 2, "--fps 26"},
      {"colour not in the safe list",
       {"convert", "--method", "safe", "--text-color", "10", "a.srt"},
       2,
       "safe colour list"},
      {"colour by RRGGBB", {"convert", "--text-color", "FFFF00", "--output-dir", "out", "a.srt"}, 0, ""},
      {"missing file", {"convert", "nothere.srt"}, 1, "nothere.srt: File not found"},
      {"one of three fails", {"convert", "-j", "2", "a.srt", "bad.srt", "b.srt"}, 1, "1 of 3 files failed"},
      {"help", {"convert", "--help"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunShell(Cli(c.args), dir_);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Unlike the unattended cases, an empty expectation means here that stderr is not looked at.
    if (!c.stderr_has.empty()) EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err;
  }
  // Written by the colour case, the only one that names this output folder.
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a.idx"));
  // The failed run must leave its input as it was, bad time included.
  EXPECT_NE(ReadFile(dir_ / "bad.srt").find("0a"), std::string::npos);
  const Result r = RunShell(Cli({"--version"}), dir_);
  EXPECT_EQ(r.exit_code, 0);
  // The version is spelled out here, so a new version number has to be entered in this test too.
  EXPECT_NE(r.out.find("quilldeck-cli 4.3"), std::string::npos);
}

// Two jobs at once write what one job writes (the portable and vector kernels are compared by the
// render-path tests).
TEST_F(CliTest, ParallelJobsWriteTheSameBytesAsOneJob) {
  std::vector<std::string> one = {"convert", "-j", "1"};
  std::vector<std::string> two = {"convert", "-j", "2", "--output-dir", "par"};
  fs::create_directories(dir_ / "par");
  for (int i = 0; i < 4; ++i) {
    const std::string name = "f" + std::to_string(i) + ".srt";
    WriteFile(dir_ / name, kThreeLines);
    // Both commands get the same files in the same order and differ only in the number of jobs and
    // the output folder. Since the first writes beside the inputs and the second into "par",
    // neither overwrites what is compared below.
    for (auto* args : {&one, &two}) args->push_back(name);
  }
  ASSERT_EQ(RunShell(Cli(one), dir_).exit_code, 0);
  ASSERT_EQ(RunShell(Cli(two), dir_).exit_code, 0);
  for (int i = 0; i < 4; ++i) {
    for (const char* ext : {".idx", ".sub"}) {
      const std::string name = "f" + std::to_string(i) + ext;
      EXPECT_EQ(ReadFile(dir_ / name), ReadFile(dir_ / "par" / name)) << name;
    }
  }
}

// Leaves out empty lines, so blank lines in a tool's output do not disturb comparisons by
// position.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// What a player sees: the vobsub demuxer finds one packet per subtitle at start x 90, the dvdsub
// decoder reads every unit with the right display end, mkvmerge takes the pair.
TEST_F(CliTest, ThirdPartyReadersAcceptThePair) {
  if (!HaveTool("ffprobe") || !HaveTool("mkvmerge")) GTEST_SKIP() << "ffprobe or mkvmerge missing";
  WriteFile(dir_ / "film.srt", kThreeLines);
  ASSERT_EQ(RunShell(Cli({"convert", "--fps", "25.000", "film.srt"}), dir_).exit_code, 0);

  // The index lists the starts in milliseconds; the packs carry them as 90 kHz time stamps.
  Result r =
      RunShell("ffprobe -v error -select_streams s:0 -show_entries packet=pts -of csv=p=0 film.idx", dir_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"1000", "2400", "62345"}));
  r = RunShell("ffprobe -v error -f mpeg -show_entries packet=pts -of csv=p=0 film.sub", dir_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"90000", "216000", "5611050"}));

  // Line 1 overlaps line 2: it ends 50 ms before line 2 starts; its delay is in 1024/90000 s ticks.
  r = RunShell("ffprobe -v error -select_streams s:0 -show_frames -of default=nw=1 film.idx", dir_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> ends;
  for (const auto& line : Lines(r.out)) {
    // 17 is the length of "end_display_time=".
    if (line.starts_with("end_display_time=")) ends.push_back(line.substr(17));
  }
  ASSERT_EQ(ends.size(), 3u) << r.out;
  const int expected_ms[] = {1350, 1600, 2655};
  for (int i = 0; i < 3; ++i) {
    const int ticks = static_cast<int>(expected_ms[i] * 90.0 * 0.0009765625);
    EXPECT_NEAR(std::stoi(ends[static_cast<size_t>(i)]), ticks * 1024 / 90, 1) << i;
  }

  r = RunShell("ffmpeg -v error -i film.idx -map 0:s -c:s dvdsub -f null -", dir_);
  EXPECT_EQ(r.exit_code, 0);
  // At this log level ffmpeg prints only errors, so any output means a unit it could not decode
  // properly.
  EXPECT_EQ(r.out + r.err, "");

  r = RunShell("mkvmerge -q -o film.mkv film.idx", dir_);
  // mkvmerge ends with 1 for mere warnings, so a 0 rules those out as well.
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// ffmpeg's dvdsub decoder gives back our rendered band pixel for pixel through the palette. A row's
// pixel 0 is never coded, so the decoded row starts with our pixel 1: decoded x shows our x + 1. The
// last two decoded columns (the repeated last pixel and the end-of-line fill) are left out.
TEST_F(CliTest, DecodedBitmapEqualsTheRenderedBand) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  WriteFile(dir_ / "one.srt", "1\r\n00:00:00,000 --> 00:00:05,000\r\nQuilldeck Ag\r\n<i>second</i> row\r\n");
  ASSERT_EQ(RunShell(Cli({"convert", "--method", "pc", "--outline-color", "4", "one.srt"}), dir_).exit_code,
            0);
  // Frame 25 at 25 frames a second is the picture at 1 s, well inside the cue's five seconds. The
  // black background has the DVD frame's size, so decoded positions are frame positions.
  const Result r = RunShell(
      "ffmpeg -v error -f lavfi -i color=c=black:s=720x576:r=25 -i one.idx -filter_complex "
      "\"[0:v]format=rgb24[bg];[bg][1:s]overlay=format=rgb:eof_action=pass,format=rgb24,select='eq(n\\,25)'"
      "\" "
      "-frames:v 1 -f rawvideo -pix_fmt rgb24 "
      "frame.rgb",
      dir_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string decoded = ReadFile(dir_ / "frame.rgb");
  ASSERT_EQ(decoded.size(), 720u * 576u * 3u);

  // These settings must mirror the options of the command above, the pc method and outline colour
  // 4 over the defaults. Any difference between them would show up as differing pixels.
  ConversionSettings settings;
  settings.ResetToDefaults();
  settings.Method = kMethodPc;
  settings.RefreshColorBoxes();
  settings.SelectColorOutline(4);
  settings.WrapRows = true;  // as convert draws
  // The line as the reader gives it: the <i> span italic.
  TSubtitleLine line;
  line.Blocks = {TTextBlock{
      {{TTextSpan{"Quilldeck Ag", 0}}, {TTextSpan{"second", kStyleItalic}, TTextSpan{" row", 0}}}}};
  Renderer renderer;
  TLinePicture picture;
  RenderSubtitleLine(renderer, line, LinePlacement::kBlocks, settings, picture);
  const DrawingColors colors = DrawingColorsOf(settings);
  int differences = 0, text_pixels = 0;
  for (int y = 0; y < picture.Height; ++y) {
    const bool in_band = y >= picture.BandTop && y < picture.BandTop + picture.BandHeight;
    // Stops at 718 to leave out the last two of the 720 columns; the highest column read from our
    // picture is then 718.
    for (int x = 0; x < 718; ++x) {
      const Color ours = ColorFromPixel(picture.Row(y)[x + 1]);
      const uint8_t value = PixelValueOf(RedOf(ours), GreenOf(ours), BlueOf(ours), colors);
      Color expected = 0;  // transparent over black
      // Outside the band, and for background pixels inside it, the black must show through. A band
      // decoded at the wrong height therefore fails too.
      if (in_band && value != kPixelBackground) expected = ours;
      text_pixels += expected != 0;
      // Rows are 720 pixels of three bytes: pixel 10 of row 2 starts at (1440 + 10) x 3 = 4350.
      const size_t at = (static_cast<size_t>(y) * 720 + static_cast<size_t>(x)) * 3;
      const Color got = MakeColor(static_cast<uint8_t>(decoded[at]), static_cast<uint8_t>(decoded[at + 1]),
                                  static_cast<uint8_t>(decoded[at + 2]));
      // Each mismatch is counted, but only the first five are reported one by one, which keeps a
      // shifted picture from flooding the log.
      if (got != expected && differences++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " decoded " << std::hex << got << " expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(differences, 0);
  // Without this, a blank drawing and a blank decoded frame would agree and pass.
  EXPECT_GT(text_pixels, 500);
}

}  // namespace
}  // namespace quilldeck
