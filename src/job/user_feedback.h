// The one channel through which the core talks to a person. The desktop program implements it with
// message boxes and the event loop, the command-line program with stderr and a progress line, the tests
// with a recorder.
#pragma once

#include <string_view>

namespace quilldeck {

class UserFeedback {
 public:
  virtual ~UserFeedback() = default;

  // A modal message with one OK button; returns when the user has closed it. Texts may hold CR LF.
  virtual void ShowMessage(std::string_view text) = 0;

  // Lets the window system handle its queued events once (where an Abort click arrives during a run).
  virtual void ProcessPendingEvents() {}

  // Progress of a generation run: position in [0, maximum]; a position above the maximum shows as full.
  virtual void SetProgress(int position, int maximum) {
    (void)position;
    (void)maximum;
  }

  // The width check that follows a load failed: the window empties its preview list.
  virtual void PreviewListCleared() {}

  // Every line of the loaded subtitle passed the width check: the window shows the file's path.
  virtual void SubtitleAccepted(std::string_view path) { (void)path; }

  // A caption for the main window while a long step runs ("" restores the resting caption).
  virtual void SetBusyCaption(std::string_view caption) { (void)caption; }

  // An error the core caught (a file that cannot be written, a unit too large): the window shows it in
  // an error box and keeps running; the command-line program prints it.
  virtual void ShowError(std::string_view text) { ShowMessage(text); }

  // During a generation run the setting controls are disabled and Generate reads "Abort".
  virtual void EnableSettingControls(bool enabled) { (void)enabled; }
};

// Feedback that drops everything; for callers that have nobody to tell.
class SilentFeedback final : public UserFeedback {
 public:
  void ShowMessage(std::string_view) override {}
};

}  // namespace quilldeck
