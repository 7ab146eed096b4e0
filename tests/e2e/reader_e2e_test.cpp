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
  void SetUp() override { dir_ = FreshScratchFolder("reader_e2e"); }
  void TearDown() override { RemoveScratchFolder(dir_); }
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
      "1\n-0:00:02,000 --> -0:00:01,000\nGone\n\n2\n00:00:03,000 --> 00:00:04,000\nKept\n\n"
      "3\n00:00:05,000 --> 00:00:06,000\nKept too\n";
  WriteFile(dir_ / "negative.srt", kNegative);
  WriteFile(dir_ / "utf16.srt", Utf16Le("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n"));
  WriteFile(dir_ / "norate.txt", "{25}{50}One\n{75}{100}Two\n\n");
  WriteFile(dir_ / "mpl2.srt", "[10][20]Hello\n");
  WriteFile(dir_ / "script.ass", "[Script Info]\nScriptType: v4.00+\n");
  WriteFile(dir_ / "sign.ttml",
            "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"1s\" end=\"2s\">Hi</p>"
            "<p begin=\"3s\" end=\"4s\">Bye</p></div></body></tt>\n");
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
      {"MPL2 by its content", {"convert", "mpl2.srt"}, 0, "", "mpl2.idx", 1},
      {"TTML, named without its whole ending", {"convert", "sign.ttml"}, 0, "", "sign.idx", 2},
      {"a script without events", {"convert", "script.ass"}, 1, "holds no Dialogue line", "", 0},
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
    for (const char* stale : {"negative.idx", "utf16.idx", "norate.idx", "cues.idx", "mpl2.idx", "sign.idx"})
      fs::remove(dir_ / stale);
    const Result r = RunShell(Cli(c.args), dir_);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (!c.stderr_has.empty()) EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err;
    // A message names its file once: "negative.srt:2: ...", never "negative.srt: negative.srt:2: ...".
    EXPECT_EQ(r.err.find("negative.srt: negative.srt"), std::string::npos) << r.err;
    if (!c.idx.empty()) EXPECT_EQ(Timestamps(dir_ / c.idx), c.timestamps);
  }
  EXPECT_FALSE(fs::exists(dir_ / "script.idx"));
  EXPECT_EQ(ReadFile(dir_ / "negative.srt"), kNegative);
}

// Files of the kinds a second set of real files held, each beside the plain file it stands for: the
// pictures must be the same bytes, so the first is read with its words and nothing else drawn.
TEST_F(ReaderE2eTest, DamagedFilesDrawWhatTheirPlainTwinsDraw) {
  const std::string timing = "00:00:01,000 --> 00:00:03,000\n";
  struct Case {
    std::string name;
    std::string bytes;
    std::string twin;  // UTF-8, ordinary timing lines, no repeats
    std::string warning;
  };
  const Case cases[] = {
      {"ISO-2022-JP", "1\n" + timing + "\x1B$B$3$s$K$A$O!\"@$3&!#\x1B(B\n",
       "1\n" + timing + "こんにちは、世界。\n", ""},
      {"blanks inside the times, a one-dash arrow", "1\n00: 00: 01,000 -> 00: 00: 03,000\nSpaced out\n",
       "1\n" + timing + "Spaced out\n", ""},
      {"three identical cues", "1\n" + timing + "Again\n\n2\n" + timing + "Again\n\n3\n" + timing + "Again\n",
       "1\n" + timing + "Again\n",
       "twin.srt:6: the same times and text as the subtitle on line 2; shown once"},
      {"style tags in braces", "1\n" + timing + "{b}Loud{/b} and {i}soft{/i}\n",
       "1\n" + timing + "<b>Loud</b> and <i>soft</i>\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "twin.srt", c.bytes);
    WriteFile(dir_ / "plain.srt", c.twin);
    const Result damaged = RunShell(Cli({"convert", "twin.srt"}), dir_);
    const Result plain = RunShell(Cli({"convert", "plain.srt"}), dir_);
    ASSERT_EQ(damaged.exit_code, 0) << damaged.err;
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(ReadFile(dir_ / "twin.sub"), ReadFile(dir_ / "plain.sub"));
    EXPECT_EQ(Timestamps(dir_ / "twin.idx"), 1);
    if (c.warning.empty()) {
      EXPECT_EQ(damaged.err, "");
    } else {
      EXPECT_NE(damaged.err.find(c.warning), std::string::npos) << damaged.err;
    }
  }
}

// convert's language: --lang, else the name's language part, else the script of the text where it names
// one language, else English; the fifteen-parameter run keeps the language it is given.
TEST_F(ReaderE2eTest, ConvertChoosesTheStreamLanguage) {
  const std::string english = "1\n00:00:01,000 --> 00:00:02,000\nGood morning\n";
  const std::string greek = "1\n00:00:01,000 --> 00:00:02,000\nΚαλημέρα σας\n";
  struct Case {
    std::string name;
    std::string file;
    std::string text;
    std::vector<std::string> options;
    std::string id;
    std::string why;  // what -v says
  };
  const Case cases[] = {
      {"nothing names one", "movie.srt", english, {}, "id: en,", "no --lang"},
      {"Greek letters", "movie.srt", greek, {}, "id: el,", "Greek letters"},
      {"the name", "movie.de.srt", greek, {}, "id: de,", "the file name"},
      {"--lang", "movie.de.srt", greek, {"--lang", "fr"}, "id: fr,", "--lang"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / c.file, c.text);
    std::vector<std::string> args = {"convert", "-v"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.file);
    const Result r = RunShell(Cli(args), dir_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string idx = ReadFile(dir_ / (fs::path(c.file).stem().string() + ".idx"));
    EXPECT_NE(idx.find(c.id), std::string::npos) << idx;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
  }
  // The batch line's language (41 Greek) is used as it is, whatever the text's letters.
  WriteFile(dir_ / "batch.srt", english);
  const Result batch = RunShell(
      Cli({"batch.srt", "Arial", "1", "0", "20", "0", "30", "-4", "2", "1", "0", "2", "41", "2", "2"}), dir_);
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  EXPECT_NE(ReadFile(dir_ / "batch.idx").find("id: el,"), std::string::npos);
}

}  // namespace
}  // namespace quilldeck
