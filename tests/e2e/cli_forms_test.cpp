// quilldeck-cli's argument forms as users type them: which form a command line takes, output names
// checked as a set before any work, standard input, and display times as a player reads them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

// Each test here runs quilldeck-cli through the shell in a scratch folder and judges it from
// outside: exit status, stderr and the files left behind. The argument forms are a table whose
// rows run in order in one folder, so a file written by one row is still there for the next, and a
// name expected to be absent must not be an output of an earlier row. Display times are read back
// with ffprobe rather than from the tool's own report.
constexpr const char* kTwoLines =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello world\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond line\r\n";

// The folder is made anew for each test, so a file left by one test cannot satisfy another's
// existence check.
class CliFormsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshScratchFolder("forms"); }
  void TearDown() override { RemoveScratchFolder(dir_); }
  fs::path dir_;
};

// Pads to two digits, so a count of 16 gives f01 to f09, then f10 to f16. The same stem and count
// with another ending name the outputs expected from those inputs.
std::vector<std::string> Numbered(const std::string& stem, int count, const std::string& ending) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(stem + (i < 10 ? "0" : "") + std::to_string(i) + ending);
  return names;
}

// Takes the first list by value, so the caller's list is untouched. The order is kept: options
// first, then file names.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(CliFormsTest, ArgumentForms) {
  for (const auto& name : Numbered("f", 16, ".srt")) WriteFile(dir_ / name, kTwoLines);
  for (const char* name : {"a/x.srt", "b/x.srt", "movie.srt", "movie.txt", "one.srt"}) {
    // For a plain name the parent is the scratch folder itself, which exists already, and that is
    // not an error. The folder a made here is also used as an output folder at the end of the
    // test.
    fs::create_directories((dir_ / name).parent_path());
    WriteFile(dir_ / name, kTwoLines);
  }
  // Replaces the SRT text the loop put in movie.txt. The first line gives the rate, so frames 25
  // to 50 at 25 a second run from 1 s to 2 s.
  WriteFile(dir_ / "movie.txt", "{1}{1}25.000\r\n{25}{50}Hello\r\n");
  for (const char* folder : {"out16", "out13", "readme", "dup"}) fs::create_directories(dir_ / folder);
  struct Case {
    const char* name;
    // Cli quotes each word, so a wildcard or a redirection has to be appended outside it for the
    // shell to act on it.
    std::string command;  // a shell command line run in the folder
    // In the table 2 goes with a command line refused as a whole, and 1 with an input that could
    // not be converted.
    int exit_code;
    std::string stderr_has;  // empty: stderr must be empty
    std::vector<std::string> written;
    std::vector<std::string> not_written;
  };
  const std::vector<Case> cases = {
      {"sixteen files with options stay the named form",
       Cli(Join({"convert", "--fps", "23.976", "--lang", "en", "--output-dir", "out16"},
                Numbered("f", 16, ".srt"))),
       0,
       "",
       Numbered("out16/f", 16, ".idx"),
       {}},
      {"thirteen files and -j 1 stay the named form",
       Cli(Join({"convert", "-j", "1", "--output-dir", "out13"}, Numbered("f", 13, ".srt"))),
       0,
       "",
       Numbered("out13/f", 13, ".idx"),
       {}},
      {"the README's example",
       Cli({"convert", "--fps", "23.976", "--lang", "en", "--font", "Times New Roman", "--size", "24",
            "--bold", "--outline", "2", "--text-color", "FFFF00", "--output-dir", "readme/"}) +
           " f*.srt",
       0,
       "",
       Numbered("readme/f", 16, ".idx"),
       {}},
      {"fifteen positional parameters are a batch line",
       Cli({"one.srt", "Arial", "1", "0", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "2", "2"}),
       0,
       "",
       {"one.idx", "one.sub", "one.Quilldeck_Help.txt"},
       {}},
      {"two inputs with one output name in a folder",
       Cli({"convert", "--output-dir", "dup", "f01.srt", "a/x.srt", "b/x.srt"}),
       2,
       "a/x.srt and b/x.srt",
       {},
       {"dup/f01.idx", "dup/x.idx"}},
      {"an SRT beside a TXT of the same name",
       Cli({"convert", "movie.srt", "movie.txt"}),
       2,
       "movie.srt and movie.txt",
       {},
       {"movie.idx"}},
      {"a missing file among others",
       Cli({"convert", "-j", "2", "f01.srt", "nope.srt", "f02.srt"}),
       1,
       "  nope.srt: File not found",
       {"f01.idx", "f02.idx"},
       {"nope.idx"}},
      {"--fps by number",
       Cli({"convert", "--fps", "25", "-o", "pal", "one.srt"}),
       0,
       "",
       {"pal.idx", "pal.sub"},
       {}},
      {"standard input with -o",
       Cli({"convert", "-o", "piped.idx", "-"}) + " < one.srt",
       0,
       "",
       {"piped.idx", "piped.sub", "piped.Quilldeck_Help.txt"},
       {}},
      {"frame-based standard input",
       Cli({"convert", "-o", "framed", "-"}) + " < movie.txt",
       0,
       "",
       {"framed.idx", "framed.sub"},
       {}},
      {"standard input without -o", Cli({"convert", "-"}) + " < one.srt", 2, "-o NAME", {}, {}},
      {"-o with two inputs",
       Cli({"convert", "-o", "both", "f01.srt", "f02.srt"}),
       2,
       "--output-dir",
       {},
       {"both.idx"}},
      {"quiet: only the failure is told",
       Cli({"convert", "-q", "-o", "quiet", "nope.srt"}),
       1,
       "nope.srt: File not found",
       {},
       {"quiet.idx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunShell(c.command, dir_);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Searching for an empty string always succeeds, so silence needs a comparison of its own.
    if (c.stderr_has.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err;
    }
    for (const auto& name : c.written) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    // dup/f01.idx must be absent although f01.srt clashes with nothing: one clash stops the whole
    // set. A missing input differs, as its neighbours are still converted.
    for (const auto& name : c.not_written) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  }
  // --fps 25 means PAL.
  EXPECT_NE(ReadFile(dir_ / "pal.idx").find("size: 720x576"), std::string::npos);
  // The pair from standard input is the pair of the same file named on the command line.
  ASSERT_EQ(RunShell(Cli({"convert", "--output-dir", "a", "one.srt"}), dir_).exit_code, 0);
  // The output went to a because one.sub in the folder itself came from the batch line with its
  // own parameters. The assertion before this matters, since two missing files would both read as
  // empty and compare equal.
  EXPECT_EQ(ReadFile(dir_ / "piped.sub"), ReadFile(dir_ / "a/one.sub"));
}

TEST_F(CliFormsTest, HelpNamesBothFormsTheExitCodesAndTheMethods) {
  const Result top = RunShell(Cli({"--help"}), dir_);
  EXPECT_EQ(top.exit_code, 0);
  const Result convert = RunShell(Cli({"convert", "--help"}), dir_);
  EXPECT_EQ(convert.exit_code, 0);
  const Result bare = RunShell(Cli({}), dir_);
  EXPECT_EQ(bare.exit_code, 2);
  // Help that was asked for goes to stdout with status 0; a bare call gets the same essentials on
  // stderr with status 2.
  for (const std::string& text : {top.out, bare.err}) {
    EXPECT_NE(text.find("convert FILE..."), std::string::npos) << text;
    EXPECT_NE(text.find("LANGUAGE FPS METHOD"), std::string::npos) << text;
    EXPECT_NE(text.find("Exit status: 0"), std::string::npos) << text;
  }
  for (const char* has : {"-o,--output", "-q,--quiet", "Exit status: 0", "software players", "Matroska"}) {
    EXPECT_NE(convert.out.find(has), std::string::npos) << has;
  }
}

// Returns the end times in milliseconds, in stream order, by keeping only ffprobe's lines that
// begin with the key. A failed run is recorded but not fatal here, so callers must check the size
// before indexing.
std::vector<double> DisplayEnds(const fs::path& dir, const std::string& idx) {
  const Result r = RunShell("ffprobe -v error -select_streams s:0 -show_frames -of default=nw=1 " + idx, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  constexpr std::string_view kKey = "end_display_time=";
  std::vector<double> ends;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kKey)) ends.push_back(std::stod(line.substr(kKey.size())));
  }
  return ends;
}

// Two cues with one start share the screen: both are drawn together until the first ends, the second then
// alone, so neither is cut to a negative (twelve minutes once wrapped) or empty time. A cue longer than a
// unit can hold is cut to the most, and the warning names its line.
TEST_F(CliFormsTest, DisplayTimesNeverExceedTheirCue) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  // The long cue's time line is the tenth line of this text, and it lasts from 10 s to 1200 s,
  // hence the 1190000 ms in the expected warning.
  WriteFile(dir_ / "same.srt",
            "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\n\r\n"
            "2\r\n00:00:01,000 --> 00:00:03,000\r\nSecond\r\n\r\n"
            "3\r\n00:00:10,000 --> 00:20:00,000\r\nLong\r\n");
  for (const char* form : {"convert", "batch line"}) {
    SCOPED_TRACE(form);
    // Otherwise the second form could pass on the index left by the first.
    fs::remove(dir_ / "same.idx");
    const Result r = RunShell(
        std::string(form) == "convert"
            ? Cli({"convert", "same.srt"})
            : Cli({"same.srt", "Arial", "1", "0", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "2", "2"}),
        dir_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("shown for 0 ms"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("same.srt: line 10: shown for 745643 ms instead of 1190000 ms"), std::string::npos)
        << r.err;
    const std::vector<double> ends = DisplayEnds(dir_, "same.idx");
    // Three pictures come from three cues, but not one for one: the first two cues together, the
    // second alone, then the long one.
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_NEAR(ends[0], 950, 12);   // both, until 50 ms before the second's own part; one tick is 11.4 ms
    EXPECT_NEAR(ends[1], 1000, 12);  // the second alone
    // The warning gives the same limit as 745643; the tolerance, just over one tick, absorbs the
    // difference.
    EXPECT_NEAR(ends[2], 745642, 12);
  }
}

}  // namespace
}  // namespace quilldeck
