// An SSA/ASS script through quilldeck-cli convert as a player shows it: a Chinese script in UTF-16 with
// white dialogue at the bottom and a yellow sign at the top, read back by ffmpeg (colours and places)
// and tesseract (the Chinese), and one warning for its animated effects.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

// One conversion serves all the tests: SetUpTestSuite writes this script as UTF-16 into a scratch
// folder, runs the convert command there and keeps the result in static members. Each test first
// asserts that the command succeeded, then looks at its error text or at a frame that Frame
// composes with ffmpeg. Checks that need no outside tool come before the skips for missing ones.
// The cue times matter to the tests, which pick moments when one or both of the first two lines
// are on screen.
constexpr const char* kScript =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 720\r\nPlayResY: 576\r\nYCbCr Matrix: TV.601\r\n\r\n"
    "[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\r\n"
    "Style: Default,Droid Sans "
    "Fallback,40,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,1,"
    "2,20,20,30,1\r\n"
    "Style: Sign,DejaVu "
    "Sans,40,&H0000FFFF,&H000000FF,&H00400000,&H00000000,-1,0,0,0,100,100,0,0,1,3,0,8,20,20,30,"
    "1\r\n\r\n[Events]\r\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
    "Dialogue: 0,0:00:01.00,0:00:05.00,Default,,0,0,0,,我们今天去公园散步吧\r\n"
    "Dialogue: 0,0:00:02.00,0:00:04.00,Sign,,0,0,0,,YELLOW SIGN\r\n"
    "Dialogue: 0,0:00:06.00,0:00:08.00,Default,,0,0,0,,{\\fad(200,200)}天气很好\r\n"
    "Dialogue: 0,0:00:08.00,0:00:09.00,Default,,0,0,0,,{\\fad(200,200)\\blur2}再见\r\n";

// UTF-16 LE with its mark, from UTF-8 text of the Basic Multilingual Plane.
std::string Utf16Le(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    size_t n = 1;
    // The three-byte form is tested first because its lead bytes are also above 0xC0. The lead
    // byte E6 with 88 91 gives 0x6000 + 0x200 + 0x11 = U+6211. Sequences must be complete, as the
    // following bytes are read without a length check.
    if (c >= 0xE0) {
      cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0) {
      cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      n = 2;
    }
    // Low byte first, to agree with the FF FE mark: U+6211 goes out as 11 62.
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    i += n;
  }
  return out;
}

class AssE2eTest : public ::testing::Test {
 protected:
  // Runs once before the first test. It asserts nothing itself; the tests check the stored exit
  // code.
  static void SetUpTestSuite() {
    dir_ = FreshScratchFolder("ass_e2e");
    WriteFile(dir_ / "film.ass", Utf16Le(kScript));
    converted_ = RunShell(Cli({"convert", "--method", "pc", "film.ass"}), dir_);
  }
  static void TearDownTestSuite() { RemoveScratchFolder(dir_); }

  // The frame a player shows at `seconds` over black, as RGB bytes, 720 x 576; with `gray_png`, also
  // negated and doubled into that picture for tesseract.
  static std::string Frame(double seconds, const std::string& gray_png = "") {
    // The black source runs at 25 frames a second, so 3.0 s is frame 75 and 1.5 s is cut to frame
    // 37, at 1.48 s. The backslash keeps the filter graph from taking the comma as the end of the
    // filter.
    const std::string select = "select='eq(n\\," + std::to_string(static_cast<int>(seconds * 25)) + ")'";
    // Named by the millisecond, so frames of different moments do not overwrite each other.
    const std::string raw = "f" + std::to_string(static_cast<int>(seconds * 1000)) + ".rgb";
    // The picture is split because two outputs are made from it. Negating turns light text on
    // black into dark text on white, which suits tesseract better. The second output is mapped
    // even when no name is given, so it then goes to unused.png.
    std::string command =
        "ffmpeg -v error -y -f lavfi -i color=c=black:s=720x576:r=25 -i film.idx -filter_complex "
        "\"[0:v][1:s]overlay=eof_action=pass," +
        select +
        ",split[a][b];[b]negate,format=gray,scale=1440:1152[g]\" -map \"[a]\" -frames:v 1 -f rawvideo "
        "-pix_fmt rgb24 " +
        raw + " -map \"[g]\" -frames:v 1 " + (gray_png.empty() ? "unused.png" : gray_png);
    const Result frame = RunShell(command, dir_);
    EXPECT_EQ(frame.exit_code, 0) << frame.err;
    return ReadFile(dir_ / raw);
  }

  static inline fs::path dir_;
  static inline Result converted_;
};

TEST_F(AssE2eTest, ColoursAndPlacesAreThoseOfTheScript) {
  ASSERT_EQ(converted_.exit_code, 0) << converted_.err;
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  // At 3 s both the dialogue (1 to 5 s) and the sign (2 to 4 s) are shown.
  const std::string rgb = Frame(3.0);
  ASSERT_EQ(rgb.size(), size_t{720} * 576 * 3);
  // The starting values lie outside the frame, so a colour that never appears fails an expectation
  // below: yellow_bottom stays -1 and white_top stays 576.
  int yellow_top = 576, yellow_bottom = -1, white_top = 576, white_bottom = -1;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = static_cast<uint8_t>(rgb[i]), g = static_cast<uint8_t>(rgb[i + 1]),
              b = static_cast<uint8_t>(rgb[i + 2]);
    const int y = static_cast<int>(i / 3 / 720);
    // The limits leave room for shifts in colour conversion, while blue alone separates yellow
    // from white. Darker edge and outline pixels match neither.
    if (r > 200 && g > 200 && b < 80)
      yellow_top = std::min(yellow_top, y), yellow_bottom = std::max(yellow_bottom, y);
    if (r > 200 && g > 200 && b > 200)
      white_top = std::min(white_top, y), white_bottom = std::max(white_bottom, y);
  }
  EXPECT_LT(yellow_bottom, 576 / 4) << "the yellow sign belongs at the top";
  EXPECT_GE(yellow_bottom, 0) << "no yellow shown";
  EXPECT_GT(white_top, 576 * 3 / 4) << "the white dialogue belongs at the bottom";
  EXPECT_LT(white_top, 576);
}

TEST_F(AssE2eTest, ChineseReadsBackAndEffectsAreToldOnce) {
  ASSERT_EQ(converted_.exit_code, 0) << converted_.err;
  size_t warnings = 0;
  for (size_t at = converted_.err.find("cannot animate"); at != std::string::npos;
       at = converted_.err.find("cannot animate", at + 1))
    ++warnings;
  // Two events carry effects, but the script as a whole gets a single warning.
  EXPECT_EQ(warnings, 1u) << converted_.err;
  // The last event has both effects and is counted under each, which gives one for \blur and two
  // for \fad.
  EXPECT_NE(converted_.err.find("\\blur in 1 event, \\fad in 2 events"), std::string::npos) << converted_.err;
  if (!HaveTool("ffmpeg") || !HaveTool("tesseract")) GTEST_SKIP() << "ffmpeg or tesseract missing";
  // The line breaks on both sides make this match a whole line, so a longer name such as
  // chi_sim_vert does not count.
  if (RunShell("tesseract --list-langs", dir_).out.find("\nchi_sim\n") == std::string::npos)
    GTEST_SKIP() << "tesseract has no chi_sim";
  // At this moment the Chinese line stands alone, before the sign appears at 2 s. Only the picture
  // is needed, so the returned bytes are ignored.
  Frame(1.5, "chinese.png");
  const Result ocr = RunShell("env OMP_THREAD_LIMIT=1 tesseract chinese.png - --psm 6 -l chi_sim", dir_);
  ASSERT_EQ(ocr.exit_code, 0) << ocr.err;
  int found = 0;
  const std::vector<std::string> characters = {"我", "们", "今", "天", "去", "公", "园", "散", "步", "吧"};
  for (const std::string& c : characters) found += ocr.out.find(c) != std::string::npos ? 1 : 0;
  // Each character is looked for anywhere in the output, so spacing and order do not matter, and
  // one misread of the ten is allowed.
  EXPECT_GE(found, 9) << ocr.out;
}

}  // namespace
}  // namespace quilldeck
