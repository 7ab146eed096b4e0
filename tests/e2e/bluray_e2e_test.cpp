// quilldeck-cli convert --format sup|bdn end to end: ffprobe's pictures and times, a top and a bottom cue
// as two objects, the forced flag (read with the tests' own stream reader), tesseract reading a 1080p
// picture back, BDN XML with its PNGs, an SSA/ASS script drawn by libass, and the options a Blu-ray run
// refuses.
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "pgs_reader.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

// Each test writes a subtitle file into a scratch folder of its own, converts it with the
// command-line program through the shell, and judges the result from outside. Timing and object
// counts come from ffprobe by way of Probed, flags and positions from the tests' own stream reader
// by way of ReadOurs, and pixels from frames that ffmpeg overlays on black. Most of the tests
// share the three cues below, of which the second and third have the same times and so must end up
// in one picture.
constexpr char kShared[] =
    "1\n00:00:01,000 --> 00:00:02,500\nA plain line\n\n"
    "2\n00:00:03,000 --> 00:00:04,500\n{\\an8}A sign at the top\n\n"
    "3\n00:00:03,000 --> 00:00:04,500\nSpeech at the bottom\n\n";

class BlurayCliTest : public ::testing::Test {
 protected:
  // A skip here returns before the folder is made, and the test body does not run. It covers the
  // whole class, so even the refused-options test, which calls neither tool, is skipped without
  // them.
  void SetUp() override {
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg or ffprobe missing";
    dir_ = FreshScratchFolder("bluray");
  }
  void TearDown() override { RemoveScratchFolder(dir_); }
  Result Run(const std::string& command) { return RunShell(command, dir_); }

  // ffprobe's pictures as "time,rects" words.
  std::string Probed(const std::string& name) {
    const Result r = Run("ffprobe -v error -select_streams s -show_frames -of csv=p=0 " + name);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string words;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
      // ffprobe prints a subtitle frame as comma-separated fields, with the time in seconds third
      // and the number of rectangles last. A picture of one object at one second becomes
      // "1.000000,1", and a count of 0 is a picture that clears the screen. Rows of fewer than
      // four fields are dropped.
      if (f.size() >= 4) words += (words.empty() ? "" : " ") + f[2] + "," + f.back();
    }
    return words;
  }

  // Every stream read here also goes through CheckDecoderModel before its sets are returned, so
  // the tests need not call it themselves.
  std::vector<bluray::test::ReadSet> ReadOurs(const std::string& name) {
    const std::string bytes = ReadFile(dir_ / name);
    auto sets =
        bluray::test::ReadPgs(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    bluray::test::CheckDecoderModel(sets);
    return sets;
  }

  fs::path dir_;
};

TEST_F(BlurayCliTest, SupWithATopAndABottomCueAsTwoObjects) {
  WriteFile(dir_ / "film.srt", kShared);
  const Result r = Run(Cli({"convert", "film.srt", "--format", "sup", "--fps", "25"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Three cues give four pictures: each end is a picture without objects, and the two cues from 3
  // s to 4.5 s share one picture with two.
  EXPECT_EQ(Probed("film.sup"), "1.000000,1 2.500000,0 3.000000,2 4.500000,0");
  const auto sets = ReadOurs("film.sup");
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0].Width, 1920);
  EXPECT_EQ(sets[0].RateByte, 0x30);  // 25 frames a second
  ASSERT_EQ(sets[2].Composition.size(), 2u);
  // Set 2 is the picture at 3 s. Row 540 is the middle of a 1080-row frame, so these two checks
  // pin both the halves and the order of the objects, top one first.
  EXPECT_LT(sets[2].Composition[0].Y, 540);
  EXPECT_GT(sets[2].Composition[1].Y, 540);
  // Neither the file name nor an option asks for forced subtitles here, so the flag must be clear
  // on every object.
  for (const auto& set : sets)
    for (const auto& c : set.Composition) EXPECT_EQ(c.Flags & bluray::kObjectForced, 0);
}

TEST_F(BlurayCliTest, ForcedNamesAndTheOptionFlagEveryObject) {
  WriteFile(dir_ / "film.forced.srt", kShared);
  WriteFile(dir_ / "other.srt", kShared);
  // The first file is flagged through the "forced" in its name alone, the second through the
  // option alone, so each route is tested by itself.
  ASSERT_EQ(Run(Cli({"convert", "film.forced.srt", "--format", "sup"})).exit_code, 0);
  ASSERT_EQ(
      Run(Cli({"convert", "other.srt", "-o", "flagged.sup", "--forced", "--resolution", "720"})).exit_code,
      0);
  for (const char* name : {"film.forced.sup", "flagged.sup"}) {
    SCOPED_TRACE(name);
    const auto sets = ReadOurs(name);
    int objects = 0;
    for (const auto& set : sets)
      for (const auto& c : set.Composition) objects += (c.Flags & bluray::kObjectForced) ? 1 : 0;
    // One object for the first cue and two for the shared picture; the clearing pictures add none.
    EXPECT_EQ(objects, 3);
  }
  EXPECT_EQ(ReadOurs("flagged.sup")[0].Height, 720);
}

TEST_F(BlurayCliTest, TesseractReadsA1080pPictureBack) {
  if (!HaveTool("tesseract")) GTEST_SKIP() << "tesseract missing";
  WriteFile(dir_ / "film.srt", "1\n00:00:01,000 --> 00:00:03,000\nThe quick brown fox jumps\n\n");
  ASSERT_EQ(Run(Cli({"convert", "film.srt", "--format", "sup"})).exit_code, 0);
  // The -ss stands after the inputs, so ffmpeg decodes from the start and drops frames up to 2 s;
  // the cue that began at 1 s is therefore on screen in the frame kept. The negate turns light
  // letters on black into dark letters on white for tesseract.
  const Result frame =
      Run("ffmpeg -v error -y -copyts -f lavfi -i color=c=black:s=1920x1080:d=3:r=10 -i film.sup "
          "-filter_complex '[0:v][1:s]overlay,negate' -ss 2 -frames:v 1 frame.png");
  ASSERT_EQ(frame.exit_code, 0) << frame.err;
  const Result ocr = Run("env OMP_THREAD_LIMIT=1 tesseract frame.png - --psm 6");
  EXPECT_NE(ocr.out.find("The quick brown fox jumps"), std::string::npos) << ocr.out;
}

TEST_F(BlurayCliTest, BdnFolderWithOnePngPerCue) {
  WriteFile(dir_ / "film.srt", kShared);
  const Result r = Run(Cli({"convert", "film.srt", "--format", "bdn", "--fps", "29.97", "--lang", "en"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string xml = ReadFile(dir_ / "film.bdn" / "BDN.xml");
  EXPECT_NE(xml.find("<Language Code=\"eng\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("FrameRate=\"29.97\" DropFrame=\"True\""), std::string::npos) << xml;
  // The shared cue is one event, its two blocks in one picture.
  const std::regex graphic(
      "<Graphic Width=\"(\\d+)\" Height=\"(\\d+)\" X=\"\\d+\" Y=\"\\d+\">([^<]+)</Graphic>");
  int events = 0;
  for (std::sregex_iterator it(xml.begin(), xml.end(), graphic), end; it != end; ++it, ++events) {
    const std::string png = "film.bdn/" + (*it)[3].str();
    const Result probe = Run("ffprobe -v error -show_entries stream=width,height,pix_fmt -of csv=p=0 " + png);
    // The size written in the XML must be the PNG's real size, and the picture must carry alpha.
    EXPECT_EQ(probe.out, (*it)[1].str() + "," + (*it)[2].str() + ",rgba\n") << png;
  }
  EXPECT_EQ(events, 2);
  // At 29.97 frames a second, 3 s is 89.91 frames and 4.5 s is 134.87. As frames 90 and 135,
  // counted 30 to a second, they read 03:00 and 04:15. Drop-frame counting skips numbers only at
  // minute marks, so it changes nothing this early.
  EXPECT_NE(xml.find("InTC=\"00:00:03:00\" OutTC=\"00:00:04:15\""), std::string::npos) << xml;
}

// Two styles: speech at the bottom for three seconds, a yellow sign at the top for the middle one of them.
constexpr char kTwoStyleScript[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,3,2,2,"
    "40,40,50,1\n"
    "Style: Sign,DejaVu Serif,72,&H0000FFFF,&H000000FF,&H00402000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,8,"
    "40,40,60,1\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,,Speech at the bottom\n"
    "Dialogue: 0,0:00:02.00,0:00:03.00,Sign,,0,0,0,,A SIGN ON TOP\n"
    "Dialogue: 0,0:00:05.00,0:00:06.50,Default,,0,0,0,,{\\i1}Second line\n";

TEST_F(BlurayCliTest, ScriptCutAtEventBoundariesWithItsColours) {
  WriteFile(dir_ / "signs.ass", kTwoStyleScript);
  const Result r = Run(Cli({"convert", "signs.ass", "--format", "sup", "--fps", "25"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A picture at every event boundary, the sign and the speech as two objects while both show.
  EXPECT_EQ(Probed("signs.sup"), "1.000000,1 2.000000,2 3.000000,1 4.000000,0 5.000000,1 6.500000,0");
  const auto sets = ReadOurs("signs.sup");
  // Guards the indexing below; the number of pictures is already settled by the probe above.
  ASSERT_GE(sets.size(), 2u);
  ASSERT_EQ(sets[1].Composition.size(), 2u);
  EXPECT_LT(sets[1].Composition[0].Y, 540);
  EXPECT_GT(sets[1].Composition[1].Y, 540);
  // ffmpeg's decoder over black at 2.5 s: yellow letters in the top half, white ones in the bottom half.
  const Result frame =
      Run("ffmpeg -v error -y -copyts -f lavfi -i color=c=black:s=1920x1080:d=3:r=10 -i signs.sup "
          "-filter_complex '[0:v][1:s]overlay' -ss 2.5 -frames:v 1 -f rawvideo -pix_fmt rgb24 frame.rgb");
  ASSERT_EQ(frame.exit_code, 0) << frame.err;
  const std::string rgb = ReadFile(dir_ / "frame.rgb");
  // Exactly one frame of three bytes a pixel, which also keeps the loop's reads of i + 1 and i + 2
  // inside the string.
  ASSERT_EQ(rgb.size(), size_t{1920} * 1080 * 3);
  int yellow_top = 0, white_bottom = 0, other_colour = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const auto r8 = static_cast<uint8_t>(rgb[i]), g8 = static_cast<uint8_t>(rgb[i + 1]),
               b8 = static_cast<uint8_t>(rgb[i + 2]);
    // Byte offset to pixel to row: offset 3110400 is pixel 1036800, which is row 540, the first of
    // the bottom half.
    const bool top = i / 3 / 1920 < 540;
    // The script's colours are written blue, green, red, so the sign's 00FFFF is yellow. Softened
    // edge pixels fall between the thresholds and count for neither colour.
    if (r8 > 230 && g8 > 230 && b8 < 40) (top ? yellow_top : other_colour) += 1;
    if (r8 > 230 && g8 > 230 && b8 > 230) (top ? other_colour : white_bottom) += 1;
  }
  EXPECT_GT(yellow_top, 2000);
  EXPECT_GT(white_bottom, 2000);
  // This counts only yellow in the bottom half and white in the top half, that is, the two styles'
  // colours swapped or misplaced.
  EXPECT_EQ(other_colour, 0);
}

TEST_F(BlurayCliTest, OptionsABlurayRunRefuses) {
  WriteFile(dir_ / "film.srt", kShared);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--format", "sup", "--fps", "26"}, "not a Blu-ray frame rate"},
      {{"--format", "sup", "--merge", "-o", "x"}, "--merge"},
      {{"--resolution", "720"}, "--resolution is for --format sup or bdn"},
      {{"--format", "sup", "--resolution", "1000"}, "1000"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert", "film.srt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(Cli(args));
    SCOPED_TRACE(c.message);
    // All of these are parameter errors, exit code 2, and the message must name what was refused.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Has to come before the last run of this test, which succeeds and writes this very file.
  EXPECT_FALSE(fs::exists(dir_ / "film.sup"));
  // 50 frames a second: the DVD run does not take it, a Blu-ray run does.
  EXPECT_EQ(Run(Cli({"convert", "film.srt", "--fps", "50"})).exit_code, 2);
  EXPECT_EQ(Run(Cli({"convert", "film.srt", "--format", "sup", "--fps", "50"})).exit_code, 0);
}

}  // namespace
}  // namespace quilldeck
