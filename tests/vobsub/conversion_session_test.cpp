#include "vobsub/conversion_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job/errors.h"
#include "vobsub/ps_packer.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

// Records what a person would see, and asks the run to stop when it asks for the `abort_at`-th time
// whether to stop: by RequestStop (as the window's Abort click does) or by answering yes.
class Recorder final : public UserFeedback {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool IsCancelled() override {
    if (++asked != abort_at) return false;
    if (!answer_yes && session != nullptr) session->RequestStop();
    return answer_yes;
  }

  std::vector<std::string> messages;
  int asked = 0;
  int abort_at = -1;
  bool answer_yes = false;
  ConversionSession* session = nullptr;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ConversionSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("quilldeck_session_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    session_.Settings.ResetToDefaults();
    feedback_.session = &session_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An SRT of `n` lines, each two seconds long with a second between them.
  std::string WriteSrt(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      char block[128];
      std::snprintf(block, sizeof block, "%d\r\n00:00:%02d,000 --> 00:00:%02d,000\r\nLine %d\r\n\r\n", i + 1,
                    i * 3, i * 3 + 2, i + 1);
      text += block;
    }
    const fs::path path = dir_ / "film.srt";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The checks after a run stopped by the fourth question, of ten lines.
  void ExpectStoppedAfterFourLines();

  void Load(const std::string& path) {
    ASSERT_TRUE(session_.LoadSubtitleFile(path));
    session_.CheckLoadedSubtitle();
    ASSERT_TRUE(session_.Flags.SubtitleReady);
    feedback_.messages.clear();
  }

  fs::path dir_;
  Recorder feedback_;
  ConversionSession session_{feedback_};
};

TEST(ConversionSessionDuration, OverlappingAndTouchingLinesEndFiftyMsEarly) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> times;
    std::vector<double> durations;
  } cases[] = {
      {"overlap", {{1000, 2000}, {1500, 3000}}, {450, 1500}},
      {"touching", {{1000, 2000}, {2000, 3000}}, {950, 1000}},
      {"gap", {{1000, 2000}, {2500, 3000}}, {1000, 500}},
      {"less than 50 ms apart", {{1000, 2000}, {1020, 3000}}, {-30, 1980}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSubtitle subtitle;
    for (auto [start, end] : c.times) subtitle.AddLine(start, end, "x", "", "");
    for (int i = 1; i <= subtitle.Count(); ++i) {
      EXPECT_EQ(ConversionSession::DurationMs(subtitle, i), c.durations[static_cast<size_t>(i - 1)]) << i;
    }
  }
}

TEST(ConversionSessionNames, ChangeExtReplacesTheLastFourCharacters) {
  EXPECT_EQ(ConversionSession::ChangeExt("/subs/movie.srt", ".idx"), "/subs/movie.idx");
  EXPECT_EQ(ConversionSession::ChangeExt("movie.txt", ".Quilldeck_Help.txt"), "movie.Quilldeck_Help.txt");
}

TEST_F(ConversionSessionTest, CompleteRunWritesThePairAndTheHelpFile) {
  Load(WriteSrt(3));
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kCompleted);
  EXPECT_TRUE(session_.RunStopped());
  const std::string idx = ReadFile(dir_ / "film.idx");
  EXPECT_EQ(CountOf(idx, "timestamp: "), 3);
  EXPECT_NE(idx.find("timestamp: 00:00:00:000, filepos: 000000000\r\n"), std::string::npos);
  EXPECT_EQ(fs::file_size(dir_ / "film.sub") % kPackSize, 0u);
  ASSERT_TRUE(fs::exists(dir_ / "film.Quilldeck_Help.txt"));
  // The help text is the run's one message; the run asked between lines whether to stop.
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0], ReadFile(dir_ / "film.Quilldeck_Help.txt"));
  EXPECT_EQ(feedback_.asked, 3);
}

TEST_F(ConversionSessionTest, AbortAfterLineFourOfTenKeepsFourLines) {
  for (const bool answer_yes : {false, true}) {
    SCOPED_TRACE(answer_yes ? "IsCancelled answers yes" : "RequestStop during the question");
    feedback_ = Recorder{};
    feedback_.session = &session_;
    Load(WriteSrt(10));
    feedback_.abort_at = 4;
    feedback_.answer_yes = answer_yes;
    ExpectStoppedAfterFourLines();
  }
}

void ConversionSessionTest::ExpectStoppedAfterFourLines() {
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kAborted);
  EXPECT_TRUE(session_.RunStopped());
  EXPECT_EQ(feedback_.messages, (std::vector<std::string>{"Operation Aborted"}));
  const std::string idx = ReadFile(dir_ / "film.idx");
  EXPECT_EQ(CountOf(idx, "timestamp: "), 4);
  // Every listed unit's packs are in the .sub file: its size ends right after the fourth unit.
  const size_t last = idx.rfind("filepos: ");
  const size_t last_position = std::stoul(idx.substr(last + 9, 9), nullptr, 16);
  EXPECT_GT(fs::file_size(dir_ / "film.sub"), last_position);
  EXPECT_FALSE(fs::exists(dir_ / "film.Quilldeck_Help.txt"));
  // Once stopped, the session is idle: a stop request changes nothing, a start is a new run.
  session_.RequestStop();
  EXPECT_EQ(feedback_.messages.size(), 1u);
}

TEST_F(ConversionSessionTest, AbortAtTheFirstLineStillWritesIt) {
  Load(WriteSrt(3));
  feedback_.abort_at = 1;
  session_.Start();
  EXPECT_EQ(CountOf(ReadFile(dir_ / "film.idx"), "timestamp: "), 1);
  EXPECT_FALSE(fs::exists(dir_ / "film.Quilldeck_Help.txt"));
}

TEST_F(ConversionSessionTest, EmptySubtitleGivesHeaderOnlyIndexAndEmptySub) {
  // A second line with the arrow but too short for a timing line: an SRT with no entries.
  const fs::path path = dir_ / "empty.srt";
  std::ofstream(path, std::ios::binary) << "1\r\n00:00:01,000 -->\r\n";
  // The load says so rather than leaving an empty list without a word.
  EXPECT_THROW(
      {
        try {
          session_.LoadSubtitleFile(path.string());
        } catch (const InputError& e) {
          EXPECT_NE(std::string(e.what()).find("no subtitle found"), std::string::npos) << e.what();
          throw;
        }
      },
      InputError);
  ASSERT_EQ(session_.CurrentSubtitle()->Count(), 0);
  // The flags stay down, so the run would refuse; force them to see what a run over no lines writes.
  session_.Flags.SubtitleReady = session_.Flags.WidthCheckPassed = true;
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kCompleted);
  const std::string idx = ReadFile(dir_ / "empty.idx");
  EXPECT_EQ(CountOf(idx, "timestamp: "), 0);
  EXPECT_TRUE(idx.ends_with("# Vob/Cell ID: 1, 1 (PTS: 0)\r\n"));
  EXPECT_EQ(fs::file_size(dir_ / "empty.sub"), 0u);
  EXPECT_TRUE(fs::exists(dir_ / "empty.Quilldeck_Help.txt"));
}

// Display times a unit cannot hold are cut to fit, never wrapped, and each such line is named once the
// run has ended: one message for the run, not a box per line.
TEST_F(ConversionSessionTest, DisplayTimesBeyondAUnitAreCutAndNamed) {
  const fs::path path = dir_ / "film.srt";
  std::ofstream(path, std::ios::binary) << "1\r\n00:00:01,000 --> 00:00:02,000\r\nSame start\r\n\r\n"
                                           "2\r\n00:00:01,000 --> 00:00:03,000\r\nSame start\r\n\r\n"
                                           "3\r\n00:00:09,000 --> 00:00:05,000\r\nBackwards\r\n\r\n"
                                           "4\r\n00:00:10,000 --> 00:30:00,000\r\nHalf an hour\r\n";
  Load(path.string());
  session_.Start();
  ASSERT_EQ(session_.LastOutcome(), RunOutcome::kCompleted);
  // The note, then the help file's text as after every run in the window. The two cues with one start
  // share the screen for their common second, so neither is named.
  ASSERT_EQ(feedback_.messages.size(), 2u);
  EXPECT_EQ(feedback_.messages[0],
            "line 10: shown for 0 ms instead of -4000 ms: its end comes before its start\r\n"
            "line 14: shown for 745643 ms instead of 1790000 ms, the longest a DVD subtitle can stay");
}

TEST_F(ConversionSessionTest, RefusalsWriteNothing) {
  session_.Settings.SubtitleFileName = (dir_ / "film.srt").string();
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kRefused);
  EXPECT_EQ(feedback_.messages, (std::vector<std::string>{"Please load a Srt/Sub/Txt subtitle."}));
  Load(WriteSrt(2));
  session_.Flags.WidthCheckPassed = false;
  session_.Start();
  EXPECT_EQ(feedback_.messages, (std::vector<std::string>{"Please use smaller font."}));
  EXPECT_FALSE(fs::exists(dir_ / "film.idx"));
  EXPECT_TRUE(session_.RunStopped());
}

TEST_F(ConversionSessionTest, UnwritableOutputEndsTheRunWithTheErrorAndReturnsToIdle) {
  Load(WriteSrt(2));
  fs::create_directories(dir_ / "film.idx");  // a folder where the index file should go
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kFailed);
  EXPECT_TRUE(session_.RunStopped());
  ASSERT_EQ(feedback_.messages.size(), 1u);
  // The error names the file that could not be written, not only the system's reason.
  EXPECT_TRUE(session_.LastError().starts_with((dir_ / "film.idx").string() + ": ")) << session_.LastError();
  EXPECT_EQ(feedback_.messages[0], session_.LastError());
  EXPECT_FALSE(fs::exists(dir_ / "film.Quilldeck_Help.txt"));
}

TEST_F(ConversionSessionTest, FrameBasedInputNamedSubIsNeverOverwritten) {
  const fs::path path = dir_ / "movie.sub";
  const std::string content = "{1}{1}25.000\r\n{25}{50}Hello\r\n";
  std::ofstream(path, std::ios::binary) << content;
  Load(path.string());
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kFailed);
  EXPECT_EQ(ReadFile(path), content);
  EXPECT_FALSE(fs::exists(dir_ / "movie.idx"));
  // With another output folder the same subtitle converts.
  fs::create_directories(dir_ / "out");
  session_.OutputDir = (dir_ / "out").string();
  session_.Start();
  EXPECT_EQ(session_.LastOutcome(), RunOutcome::kCompleted);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "movie.sub"));
  EXPECT_EQ(ReadFile(path), content);
}

}  // namespace
}  // namespace quilldeck
