// quilldeck-cli convert reading files as people have them: legacy code pages drawn as letters (read back
// by OCR), one time stamp per cue the reader keeps, warnings or --strict errors naming the line, and
// --design-reader / --encoding.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

class ReaderE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quilldeck_reader_e2e_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

int Timestamps(const fs::path& idx) {
  const std::string text = ReadFile(idx);
  int count = 0;
  for (size_t at = text.find("timestamp: "); at != std::string::npos; at = text.find("timestamp: ", at + 1))
    ++count;
  return count;
}

// ASCII text as UTF-16 LE with its byte-order mark.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Three cues in cp1252; the third has a one-digit hour, which the exact reader passes over.
constexpr std::string_view kLatin1 =
    "1\r\n00:00:01,000 --> 00:00:04,000\r\nJe pr\xE9sente les nouvelles\r\n\r\n"
    "2\r\n00:00:05,000 --> 00:00:08,000\r\nUne journ\xE9"
    "e sp\xE9"
    "ciale\r\n\r\n"
    "3\r\n0:00:09,000 --> 0:00:12,000\r\nLe caf\xE9 du matin\r\n";
// The same in UTF-8, for the checker to compare the OCR with.
constexpr std::string_view kLatin1AsUtf8 =
    "1\r\n00:00:01,000 --> 00:00:04,000\r\nJe présente les nouvelles\r\n\r\n"
    "2\r\n00:00:05,000 --> 00:00:08,000\r\nUne journée spéciale\r\n\r\n"
    "3\r\n00:00:09,000 --> 00:00:12,000\r\nLe café du matin\r\n";

TEST_F(ReaderE2eTest, LegacyCodePageIsDrawnAsLetters) {
  WriteFile(dir_ / "film.srt", kLatin1);
  const Result r = RunShell(Cli({"convert", "-v", "film.srt"}), dir_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("read as SRT in windows-1252"), std::string::npos) << r.out;
  EXPECT_EQ(Timestamps(dir_ / "film.idx"), 3);
  EXPECT_EQ(ReadFile(dir_ / "film.srt"), kLatin1);

  const fs::path checker = QUILLDECK_VOBSUB_CHECK;
  if (!fs::exists(checker) || !HaveTool("tesseract") || !HaveTool("ffprobe") || !HaveTool("mkvmerge"))
    GTEST_SKIP() << "the pair checker, tesseract, ffprobe or mkvmerge is missing";
  WriteFile(dir_ / "film_utf8.srt", kLatin1AsUtf8);
  const Result check = RunShell("env OMP_THREAD_LIMIT=1 python3 " + Quote(checker.string()) +
                                    " film_utf8.srt film.idx --require-header --ocr-count 3 --min-ocr-each 1",
                                dir_, 600);
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

TEST_F(ReaderE2eTest, ReaderChoicesWarningsAndRefusals) {
  constexpr std::string_view kNegative =
      "1\n-0:00:01,000 --> 0:00:02,000\nGone\n\n2\n00:00:03,000 --> 00:00:04,000\nKept\n\n"
      "3\n00:00:05,000 --> 00:00:06,000\nKept too\n";
  WriteFile(dir_ / "negative.srt", kNegative);
  WriteFile(dir_ / "utf16.srt", Utf16Le("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n"));
  WriteFile(dir_ / "norate.txt", "{25}{50}One\n{75}{100}Two\n\n");
  WriteFile(dir_ / "mpl2.srt", "[10][20]Hello\n");
  WriteFile(dir_ / "cues.vtt",
            "WEBVTT\n\n00:01.000 --> 00:02.000 line:0\n<v Ann>Hi</v>\n\n00:03.000 --> 00:04.000\nBye\n");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exit_code;
    std::string stderr_has;
    std::string idx;  // expected output with its time stamp count
    int timestamps;
  };
  const std::vector<Case> cases = {
      {"warning names the line",
       {"convert", "negative.srt"},
       0,
       "negative.srt:2: a negative time",
       "negative.idx",
       2},
      {"strict makes it an error",
       {"convert", "--strict", "negative.srt"},
       1,
       "negative.srt:2: a negative time",
       "",
       0},
      {"UTF-16 with its mark", {"convert", "utf16.srt"}, 0, "", "utf16.idx", 1},
      {"the exact reader refuses UTF-16",
       {"convert", "--design-reader", "utf16.srt"},
       1,
       "Unsupported Subtitle Format !",
       "",
       0},
      {"no rate line takes --fps",
       {"convert", "--fps", "25.000", "norate.txt"},
       0,
       "no frame-rate line",
       "norate.idx",
       2},
      {"MPL2 is named", {"convert", "mpl2.srt"}, 1, "MPL2", "", 0},
      {"WebVTT", {"convert", "cues.vtt"}, 0, "", "cues.idx", 2},
      {"the exact reader takes no encoding",
       {"convert", "--design-reader", "--encoding", "cp1251", "negative.srt"},
       2,
       "--design-reader",
       "",
       0},
      {"unknown encoding",
       {"convert", "--encoding", "no-such-page", "negative.srt"},
       2,
       "--encoding no-such-page",
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* stale : {"negative.idx", "utf16.idx", "norate.idx", "cues.idx"})
      fs::remove(dir_ / stale);
    const Result r = RunShell(Cli(c.args), dir_);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (!c.stderr_has.empty()) EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err;
    if (!c.idx.empty()) EXPECT_EQ(Timestamps(dir_ / c.idx), c.timestamps);
  }
  EXPECT_FALSE(fs::exists(dir_ / "mpl2.idx"));
  EXPECT_EQ(ReadFile(dir_ / "negative.srt"), kNegative);
}

}  // namespace
}  // namespace quilldeck
