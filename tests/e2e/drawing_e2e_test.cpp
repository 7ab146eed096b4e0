// What a player shows of quilldeck-cli convert's drawing: ffmpeg decodes the pair over black at a time,
// and tesseract reads the picture back, or its pixels are looked at. Wrapped rows, three and four rows,
// Chinese and Arabic through font fallback, two cues at one start, and the reader's markup: placement at
// the top, an italic span, colours and entities that are never drawn as text.
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

constexpr const char* kFilm =
    "1\r\n00:00:01,000 --> 00:00:03,000\r\n我们今天去公园散步吧，天气很好\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:06,000\r\nمرحبا بكم في هذا العالم الجميل\r\n\r\n"
    "3\r\n00:00:07,000 --> 00:00:09,000\r\n"
    "The quick brown fox jumps over the lazy dog while the small cat watches quietly\r\n\r\n"
    "4\r\n00:00:10,000 --> 00:00:12,000\r\nSign on the wall\r\n\r\n"
    "5\r\n00:00:10,000 --> 00:00:11,000\r\nSpeech below it\r\n\r\n"
    "6\r\n00:00:13,000 --> 00:00:15,000\r\nOne\r\nTwo\r\nThree\r\n\r\n"
    "7\r\n00:00:16,000 --> 00:00:18,000\r\nAlpha\r\nBravo\r\nCharlie\r\nDelta\r\n\r\n"
    "8\r\n00:00:19,000 --> 00:00:21,000\r\n{\\an8}llll iiii llll\r\n\r\n"
    "9\r\n00:00:22,000 --> 00:00:24,000\r\n<i>llll iiii llll</i>\r\n\r\n"
    "10\r\n00:00:25,000 --> 00:00:27,000\r\n"
    "<font color=\"#ff0000\">Only these words</font> &amp; <b>more</b>\r\n\r\n";

class DrawingE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = FreshScratchFolder("drawing_e2e");
    WriteFile(dir_ / "film.srt", kFilm);
    converted_ = RunShell(Cli({"convert", "--method", "pc", "film.srt"}), dir_);
  }
  static void TearDownTestSuite() { RemoveScratchFolder(dir_); }

  // The picture a player shows at `seconds`, over black, negated to dark text on light (tesseract reads
  // that best) and doubled in size; tesseract's reading of it in `language`.
  static std::string ReadBack(double seconds, const std::string& language) {
    const std::string png = "t" + std::to_string(static_cast<int>(seconds * 1000)) + ".png";
    const Result frame = RunShell(
        "ffmpeg -v error -y -f lavfi -i color=c=black:s=720x576:r=25 -i film.idx -filter_complex "
        "\"[0:v][1:s]overlay=eof_action=pass,negate,format=gray,scale=1440:1152,select='eq(n\\," +
            std::to_string(static_cast<int>(seconds * 25)) + ")'\" -frames:v 1 " + png,
        dir_);
    EXPECT_EQ(frame.exit_code, 0) << frame.err;
    const Result ocr =
        RunShell("env OMP_THREAD_LIMIT=1 tesseract " + png + " - --psm 6 -l " + language, dir_);
    EXPECT_EQ(ocr.exit_code, 0) << ocr.err;
    return ocr.out;
  }

  // The picture a player shows at `seconds` over black, as grey levels, 720 x 576.
  static std::vector<uint8_t> Pixels(double seconds) {
    const std::string raw = "p" + std::to_string(static_cast<int>(seconds * 1000)) + ".gray";
    const Result frame = RunShell(
        "ffmpeg -v error -y -f lavfi -i color=c=black:s=720x576:r=25 -i film.idx -filter_complex "
        "\"[0:v][1:s]overlay=eof_action=pass,format=gray,select='eq(n\\," +
            std::to_string(static_cast<int>(seconds * 25)) + ")'\" -frames:v 1 -f rawvideo " + raw,
        dir_);
    EXPECT_EQ(frame.exit_code, 0) << frame.err;
    const std::string bytes = ReadFile(dir_ / raw);
    EXPECT_EQ(bytes.size(), size_t{kWidth} * kHeight);
    return {bytes.begin(), bytes.end()};
  }

  static bool HaveLanguage(const std::string& language) {
    return RunShell("tesseract --list-langs", dir_).out.find("\n" + language + "\n") != std::string::npos;
  }

  static constexpr int kWidth = 720, kHeight = 576;
  static inline fs::path dir_;
  static inline Result converted_;
};

// The share of `want`'s pieces (words, or characters for Chinese) that the reading holds.
double Found(const std::vector<std::string>& want, const std::string& read) {
  size_t found = 0;
  for (const std::string& piece : want) found += read.find(piece) != std::string::npos ? 1 : 0;
  return static_cast<double>(found) / static_cast<double>(want.size());
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST_F(DrawingE2eTest, EveryScriptAndEveryRowReadsBack) {
  ASSERT_EQ(converted_.exit_code, 0) << converted_.err;
  if (!HaveTool("ffmpeg") || !HaveTool("tesseract")) GTEST_SKIP() << "ffmpeg or tesseract missing";
  struct Case {
    const char* name;
    double seconds;
    const char* language;
    std::vector<std::string> pieces;
    int rows;  // rows of text the reading has
  } const cases[] = {
      {"Chinese through fallback",
       2.0,
       "chi_sim",
       {"我", "们", "今", "天", "去", "公", "园", "散", "步", "吧", "天", "气", "很", "好"},
       1},
      {"Arabic through fallback, right to left", 5.0, "ara", Split("مرحبا بكم في هذا العالم الجميل"), 1},
      {"a row too wide, wrapped in two", 8.0, "eng",
       Split("The quick brown fox jumps over the lazy dog while the small cat watches quietly"), 2},
      {"three rows, the third too", 14.0, "eng", {"One", "Two", "Three"}, 3},
      {"four rows, read as a tolerant file's block", 17.0, "eng", {"Alpha", "Bravo", "Charlie", "Delta"}, 4},
      // Only the words: no tag, no colour, the entity as its character.
      {"markup never drawn", 26.0, "eng", Split("Only these words & more"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!HaveLanguage(c.language)) {
      std::cout << "tesseract has no " << c.language << ": " << c.name << " not read back\n";
      continue;
    }
    const std::string read = ReadBack(c.seconds, c.language);
    EXPECT_GE(Found(c.pieces, read), 0.9) << read;
    std::istringstream in(read);
    int rows = 0;
    for (std::string line; std::getline(in, line);)
      rows += line.find_first_not_of(" \f\t") != std::string::npos;
    EXPECT_EQ(rows, c.rows) << read;
  }
}

TEST_F(DrawingE2eTest, TwoCuesAtOneStartAreBothOnScreenForTheirTime) {
  ASSERT_EQ(converted_.exit_code, 0) << converted_.err;
  if (!HaveTool("ffprobe") || !HaveTool("tesseract")) GTEST_SKIP() << "ffprobe or tesseract missing";
  // Every sub-picture ends after it starts and within its cue: no stop delay wrapped.
  const Result frames = RunShell(
      "ffprobe -v error -select_streams s:0 -show_frames -show_entries subtitle=end_display_time -of csv=p=0 "
      "film.idx",
      dir_);
  ASSERT_EQ(frames.exit_code, 0) << frames.err;
  for (const std::string& end : Split(frames.out)) {
    EXPECT_GT(std::stol(end), 0);
    EXPECT_LE(std::stol(end), 2000);
  }
  const std::string both = ReadBack(10.5, "eng");
  EXPECT_NE(both.find("Sign on the wall"), std::string::npos) << both;
  EXPECT_NE(both.find("Speech below it"), std::string::npos) << both;
  const std::string after = ReadBack(11.5, "eng");
  EXPECT_NE(after.find("Sign on the wall"), std::string::npos) << after;
  EXPECT_EQ(after.find("Speech"), std::string::npos) << after;
}

TEST_F(DrawingE2eTest, MarkupReachesThePicture) {
  ASSERT_EQ(converted_.exit_code, 0) << converted_.err;
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  // The text's own pixels (the outline is black like the background).
  struct Ink {
    int top = kHeight, bottom = -1;
    std::vector<double> sum_x = std::vector<double>(kHeight), count = std::vector<double>(kHeight);
  };
  const auto ink_of = [](const std::vector<uint8_t>& pixels) {
    Ink ink;
    for (int y = 0; y < kHeight && pixels.size() == size_t{kWidth} * kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (pixels[static_cast<size_t>(y * kWidth + x)] < 128) continue;
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ink.sum_x[static_cast<size_t>(y)] += x;
        ink.count[static_cast<size_t>(y)] += 1;
      }
    }
    return ink;
  };
  // How far the mean column of the upper third of the ink lies right of the lower third's: a slant.
  const auto lean = [](const Ink& ink) {
    const int third = (ink.bottom - ink.top + 1) / 3;
    const auto mean = [&](int from, int to) {
      double sum = 0, count = 0;
      for (int y = from; y < to; ++y) {
        sum += ink.sum_x[static_cast<size_t>(y)];
        count += ink.count[static_cast<size_t>(y)];
      }
      return count > 0 ? sum / count : 0.0;
    };
    return mean(ink.top, ink.top + third) - mean(ink.bottom + 1 - third, ink.bottom + 1);
  };

  const Ink top = ink_of(Pixels(20.0));
  ASSERT_GE(top.bottom, 0) << "nothing drawn for {\\an8}";
  EXPECT_LT(top.bottom, kHeight / 2) << "{\\an8} reaches row " << top.bottom;

  const Ink italic = ink_of(Pixels(23.0));
  const Ink upright = ink_of(Pixels(20.0));
  ASSERT_GE(italic.bottom, 0) << "nothing drawn for the <i> span";
  EXPECT_GT(italic.top, kHeight / 2) << "an unplaced cue sits at the bottom";
  // The same stems, slanted by a fifth of their height: a few pixels between the thirds' columns.
  EXPECT_GE(lean(italic) - lean(upright), 1.5) << "italic " << lean(italic) << ", upright " << lean(upright);
}

}  // namespace
}  // namespace quilldeck
