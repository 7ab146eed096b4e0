// Shared helpers of the subtitle tests: a scratch folder for small subtitle files and a feedback that
// records the messages a load shows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "job/user_feedback.h"
#include "subtitle/subtitle.h"

namespace quilldeck::testing {

class RecordingFeedback : public UserFeedback {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

class SubtitleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps two builds' test runs apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("quilldeck_subtitle_test_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `bytes` unchanged to `name` inside the scratch folder and returns the full path.
  std::string Write(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Loads `bytes` written under `name` into a new subtitle.
  TSubtitle Load(const std::string& name, std::string_view bytes) {
    TSubtitle subtitle;
    subtitle.LoadFromFile(Write(name, bytes), true, feedback_);
    return subtitle;
  }

  std::filesystem::path dir_;
  RecordingFeedback feedback_;
};

// An exact reader's entry as its five fields: the times as decimal text and the three rows.
struct Entry {
  std::string StartMs;
  std::string EndMs;
  std::string Text1;
  std::string Text2;
  std::string Text3;

  bool operator==(const Entry&) const = default;
};

// The entries' times and texts; the lines they came from are compared by tests of their own.
inline std::vector<Entry> Entries(const TSubtitle& subtitle) {
  std::vector<Entry> entries;
  for (int i = 1; i <= subtitle.Count(); ++i) {
    const TSubtitleLine& line = subtitle.GetLine(i);
    entries.push_back(
        {std::to_string(line.StartMs), std::to_string(line.EndMs), line.Text1(), line.Text2(), line.Text3()});
  }
  return entries;
}

inline std::vector<int> SourceLines(const TSubtitle& subtitle) {
  std::vector<int> lines;
  for (int i = 1; i <= subtitle.Count(); ++i) lines.push_back(subtitle.GetLine(i).SourceLine);
  return lines;
}

}  // namespace quilldeck::testing

namespace quilldeck {

inline void PrintTo(const TTextSpan& span, std::ostream* os) {
  *os << "[" << span.Text << "]" << span.Style;
}

inline void PrintTo(const TSubtitleLine& line, std::ostream* os) {
  *os << "{" << line.StartMs << ", " << line.EndMs << ", \"" << line.Text1() << "\", \"" << line.Text2()
      << "\", \"" << line.Text3() << "\"}";
}

namespace testing {
inline void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << e.StartMs << ", " << e.EndMs << ", \"" << e.Text1 << "\", \"" << e.Text2 << "\", \""
      << e.Text3 << "\"}";
}
}  // namespace testing

}  // namespace quilldeck
