// The state a conversion works on, as the main window holds it: the settings, the loaded subtitle, the
// flags, the text engine; and the actions on it that need no window: loading a subtitle (without its
// dialog), the width check, and the generation run with its Abort.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "job/job_flags.h"
#include "job/user_feedback.h"
#include "render/line_layers.h"
#include "render/line_picture.h"
#include "render/line_renderer.h"
#include "render/text_engine.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

// How the last generation run ended.
enum class RunOutcome {
  kIdle,       // no run yet
  kRefused,    // a refusal message was shown; nothing written
  kCompleted,  // all lines written, help file written
  kAborted,    // stopped by an Abort click; pair closed, no help file
  kFailed,     // an error was shown; files closed, no help file
};

class ConversionSession {
 public:
  explicit ConversionSession(UserFeedback& feedback);
  // Works with an engine the caller owns and keeps alive (one per thread), so that its glyph and row
  // caches serve several files in a row.
  ConversionSession(UserFeedback& feedback, TextEngine& shared_engine);
  ~ConversionSession();

  ConversionSettings Settings;
  JobFlags Flags;

  const TSubtitle* CurrentSubtitle() const { return subtitle_.get(); }
  TextEngine& Engine() { return *engine_; }
  UserFeedback& Feedback() { return feedback_; }

  // Load steps that come after the dialog: clears both flags, replaces CurrentSubtitle with a new one
  // and loads `file_name` into it. Returns Loaded(). Errors of the readers pass through (FileError,
  // InputError); the subtitle then keeps what was read before the error, and the flags stay false.
  bool LoadSubtitleFile(const std::string& file_name);
  // The width check over the loaded subtitle (after the caller has filled its preview list).
  void CheckLoadedSubtitle();
  // The text a preview-list row shows for a line: Text1, or Text1 "|" Text2.
  static std::string PreviewListEntry(const TSubtitleLine& line);

  // The Generate button's handler: starts a run, or, during a run (from inside ProcessPendingEvents),
  // asks it to stop.
  void ButtonGenerateClick();
  bool RunStopped() const { return run_stopped_; }
  RunOutcome LastOutcome() const { return last_outcome_; }
  const std::string& LastError() const { return last_error_; }

  // Called with each line's picture as it is rendered (the window shows it on its preview).
  std::function<void(const TLinePicture&)> OnLineRendered;

  // How the rings are drawn. Both modes write the same bytes; kRepeatedDraws is the slow reference.
  RenderMode Mode = RenderMode::kDilation;

  // Where the outputs go: empty means beside the subtitle file.
  std::string OutputDir;

  // Output names: the subtitle file name with its last four characters replaced.
  static std::string ChangeExt(const std::string& file_name, const std::string& new_ending);
  // ChangeExt of SubtitleFileName, moved into OutputDir when one is set.
  std::string OutputName(const std::string& new_ending) const;

  // Display duration of line `index` (1-based): end - start, or cut to end 50 ms before the next
  // line's start when the next line begins at or before this one's end.
  static double DurationMs(const TSubtitle& subtitle, int index);
  // The same for a line and the line after it (none for the last).
  static double DurationMs(const TSubtitleLine& line, const TSubtitleLine* next);

 private:
  void Generate();

  UserFeedback& feedback_;
  std::unique_ptr<TextEngine> own_engine_;
  TextEngine* engine_;
  std::unique_ptr<TSubtitle> subtitle_;
  bool run_stopped_ = true;
  int progress_position_ = 0;
  int progress_maximum_ = 0;
  // Reused from line to line so that a run allocates nothing per subtitle once warmed up.
  TLinePicture picture_;
  TLineLayers layers_;
  std::vector<uint8_t> unit_;
  std::vector<uint8_t> packs_;
  RunOutcome last_outcome_ = RunOutcome::kIdle;
  std::string last_error_;
};

}  // namespace quilldeck
