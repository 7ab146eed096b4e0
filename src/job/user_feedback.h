// The one channel through which the core talks to a person: messages, errors, the progress of a run,
// and whether the person wants the run to stop. The desktop program implements it with message boxes,
// its progress bar and the event loop, the command-line program with stderr and a progress line, the
// tests with a recorder. What a window does besides (its list, its caption, its controls) it learns
// from the return values of the core's calls.
#pragma once

#include <string_view>

namespace quilldeck {

class UserFeedback {
 public:
  virtual ~UserFeedback() = default;

  // A modal message with one OK button; returns when the user has closed it. Texts may hold CR LF.
  virtual void ShowMessage(std::string_view text) = 0;

  // An error the core caught (a file that cannot be written, a unit too large): the window shows it in
  // an error box and keeps running; the command-line program prints it.
  virtual void ShowError(std::string_view text) { ShowMessage(text); }

  // Progress of a generation run: position in [0, maximum]; a position above the maximum shows as full.
  virtual void SetProgress(int position, int maximum) {
    (void)position;
    (void)maximum;
  }

  // Asked between the lines of a run: true stops the run there. The window lets its event loop run
  // here, which is where an Abort click arrives.
  virtual bool IsCancelled() { return false; }
};

// Feedback that drops everything; for callers that have nobody to tell.
class SilentFeedback final : public UserFeedback {
 public:
  void ShowMessage(std::string_view) override {}
};

}  // namespace quilldeck
