// How quilldeck-cli talks to a person: messages on stderr, each line prefixed with its file, and one
// progress line for all files when stderr is a terminal.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "job/user_feedback.h"

namespace quilldeck {

// Messages may hold CR LF (the texts the window shows in its boxes); on a terminal each becomes a line break.
std::string ToLines(std::string_view text);

// `text` with `prefix` ("movie.srt: ") before each of its lines, each line ended; a line that already
// starts with the file's name and a colon ("movie.srt:13: ...") is left as it is.
std::string Prefixed(const std::string& prefix, std::string_view text);

// Held while anything is written to stderr, so that lines of several workers never interleave.
extern std::mutex g_stderr_mutex;

// Progress of all files on one stderr line, drawn only when stderr is a terminal.
class ProgressLine {
 public:
  ProgressLine(int files, bool quiet) : enabled_(!quiet && isatty(STDERR_FILENO) == 1), files_(files) {}

  void Update(int file_index, int position, int maximum) {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    auto& p = progress_[file_index];
    p = {position, maximum};
    Draw(false);
  }
  void FileDone() {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    ++done_;
    Draw(true);
  }
  void Finish() {
    if (!enabled_ || !drawn_) return;
    std::lock_guard lock(g_stderr_mutex);
    std::fputs("\r\033[K", stderr);
  }
  // Clears the line before a message is printed; the next update draws it again.
  void Clear() {
    if (enabled_ && drawn_) std::fputs("\r\033[K", stderr);
  }
  bool enabled() const { return enabled_; }

 private:
  void Draw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    double fraction = done_;
    for (const auto& [index, p] : progress_) {
      if (p.second > 0) fraction += std::min(1.0, double(p.first) / (p.second + 1));
    }
    fraction = std::min(1.0, fraction / std::max(1, files_));
    constexpr int kBarWidth = 30;
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    std::lock_guard lock(g_stderr_mutex);
    std::fprintf(stderr, "\r[%s] %3d%%  %d/%d files", bar.c_str(), static_cast<int>(fraction * 100), done_,
                 files_);
    std::fflush(stderr);
    drawn_ = true;
  }

  bool enabled_;
  int files_;
  int done_ = 0;
  bool drawn_ = false;
  std::mutex mutex_;
  std::map<int, std::pair<int, int>> progress_;
  std::chrono::steady_clock::time_point last_draw_{};
};

// Every message of a conversion goes to stderr, each of its lines prefixed with the file's name. Quiet,
// the messages are kept and printed only when the file fails.
class StderrFeedback final : public UserFeedback {
 public:
  StderrFeedback(std::string file, bool quiet = false, ProgressLine* progress = nullptr, int file_index = 0)
      : prefix_(file + ": "), quiet_(quiet), progress_(progress), file_index_(file_index) {}

  void ShowMessage(std::string_view text) override {
    last_message_ = ToLines(text);
    const std::string lines = Prefixed(prefix_, text);
    if (quiet_) {
      held_ += lines;
      return;
    }
    std::lock_guard lock(g_stderr_mutex);
    if (progress_ != nullptr) progress_->Clear();
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
  }
  void SetProgress(int position, int maximum) override {
    if (progress_ != nullptr) progress_->Update(file_index_, position, maximum);
  }

  // The messages held back in quiet mode, printed when the file failed after all.
  void PrintHeld() {
    std::lock_guard lock(g_stderr_mutex);
    std::fputs(held_.c_str(), stderr);
    held_.clear();
  }
  // The text of the last message, the reason a failed file names in the summary.
  const std::string& LastMessage() const { return last_message_; }

 private:
  std::string prefix_;
  bool quiet_;
  ProgressLine* progress_;
  int file_index_;
  std::string held_;
  std::string last_message_;
};

}  // namespace quilldeck
