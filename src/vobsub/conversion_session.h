// The state a conversion works on, as the main window holds it: the settings, the loaded subtitle, the
// flags, the renderer; and the actions on it that need no window: loading a subtitle (without its
// dialog), the width check, and the generation run with its stop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/conversion_settings.h"
#include "job/run_flags.h"
#include "job/user_feedback.h"
#include "render/line_layers.h"
#include "render/line_picture.h"
#include "render/line_renderer.h"
#include "render/renderer.h"
#include "render/width_check.h"
#include "subtitle/subtitle.h"
#include "vobsub/palette.h"
#include "vobsub/vobsub_writer.h"

namespace quilldeck {

// How the last generation run ended.
enum class RunOutcome {
  kIdle,       // no run yet
  kRefused,    // a refusal message was shown; nothing written
  kCompleted,  // all lines written, help file written
  kAborted,    // stopped between lines (RequestStop); pair closed, no help file
  kFailed,     // an error was shown; files closed, no help file
};

class ConversionSession {
 public:
  explicit ConversionSession(UserFeedback& feedback);
  // Works with a renderer the caller owns and keeps alive (one per thread), so that its glyph and row
  // caches serve several files in a row.
  ConversionSession(UserFeedback& feedback, Renderer& shared_renderer);
  ~ConversionSession();

  ConversionSettings Settings;
  JobFlags Flags;

  const TSubtitle* CurrentSubtitle() const { return subtitle_.get(); }
  // What the width check, the preview and the run draw with.
  Renderer& LineRenderer() { return *renderer_; }
  UserFeedback& Feedback() { return feedback_; }
  // Whether the loaded file is an SSA/ASS script, which libass draws as a whole (CurrentSubtitle holds
  // none of its lines).
  bool HoldsAssScript() const { return !ass_script_.empty(); }
  // Blu-ray output draws a subtitle's lines: a script has none to draw, so it is refused before anything
  // is written rather than written as an empty stream.
  static constexpr std::string_view kAssNotForBluray =
      "SSA/ASS scripts are written as a VobSub pair only; Blu-ray output (SUP, BDN) does not take them yet";

  // Load steps that come after the dialog: clears both flags, replaces CurrentSubtitle with a new one
  // and loads `file_name` into it. Returns Loaded(). Errors of the readers pass through (FileError,
  // InputError); the subtitle then keeps what was read before the error, and the flags stay false.
  // A loaded subtitle that cannot be converted is refused with an InputError naming its line: no
  // subtitle in it, a time the index cannot hold, a row far longer than any frame.
  bool LoadSubtitleFile(const std::string& file_name);
  // What the tolerant reader found in the last load (form and encoding); empty after the exact readers.
  const std::string& LastReadForm() const { return last_read_form_; }
  const std::string& LastReadEncoding() const { return last_read_encoding_; }
  // The width check over the loaded subtitle (after the caller has filled its preview list). No
  // subtitle loaded: kNothingChecked.
  WidthCheckResult CheckLoadedSubtitle();
  // The text a preview-list row shows for a line: Text1, or Text1 "|" Text2.
  static std::string PreviewListEntry(const TSubtitleLine& line);

  // Runs the generation to its end: refuses (with a message) without a subtitle that passed the width
  // check, else writes the pair line by line, asking the feedback between lines whether to stop, and
  // the help file once all lines are written. Returns LastOutcome().
  RunOutcome Start();
  // Ends the run before its next line ("Operation Aborted"); the pair keeps the lines written so far
  // and no help file is written. Nothing happens when no run is going.
  void RequestStop();
  bool RunStopped() const { return run_stopped_; }
  RunOutcome LastOutcome() const { return last_outcome_; }
  const std::string& LastError() const { return last_error_; }

  // Called with each line as drawn and its picture as it is rendered (the window shows the picture on its
  // preview).
  std::function<void(const TSubtitleLine&, const TLinePicture&)> OnLineRendered;

  // Where the outputs go: empty means beside the subtitle file.
  std::string OutputDir;
  // When set, the outputs are this name plus their endings, whatever the subtitle file is called.
  std::string OutputStem;

  // Output names: the subtitle file name with its last four characters replaced.
  static std::string ChangeExt(const std::string& file_name, const std::string& new_ending);
  // ChangeExt of SubtitleFileName, moved into OutputDir when one is set; OutputStem + ending when set.
  std::string OutputName(const std::string& new_ending) const;

  // Draws line `index` (1-based) of the lines as drawn and adds it to `pair` as a unit of `stream`, shown
  // from `start_ms` for `duration_ms`. The picture goes to OnLineRendered first when one is set.
  // UnitTooLargeError when the unit cannot be stored.
  void WriteLine(VobSubWriter& pair, int index, double start_ms, double duration_ms,
                 const DrawingColors& colors, int stream = 0);

  // Display duration of line `index` (1-based): end - start, or cut to end 50 ms before the next
  // line's start when the next line begins at or before this one's end.
  static double DurationMs(const TSubtitle& subtitle, int index);
  // The same rule for a line from `start_ms` to `end_ms` followed by one that starts at `next_start_ms`
  // (none for the last line).
  static double DurationMs(double start_ms, double end_ms, std::optional<double> next_start_ms);

 private:
  void Generate();
  const TSubtitleLine& DrawnLine(int index) const;

  UserFeedback& feedback_;
  std::unique_ptr<Renderer> own_renderer_;
  Renderer* renderer_;
  std::unique_ptr<TSubtitle> subtitle_;
  // The lines as drawn: during a run, the loaded lines with the cues that share the screen combined;
  // empty where they are the loaded lines.
  std::vector<TSubtitleLine> drawn_lines_;
  bool run_stopped_ = true;
  int progress_position_ = 0;
  int progress_maximum_ = 0;
  // Reused from line to line so that a run allocates nothing per subtitle once warmed up.
  TLinePicture picture_;
  TLineLayers layers_;
  std::string last_read_form_;
  std::string last_read_encoding_;
  // A loaded SSA/ASS script (UTF-8): drawn by libass as a whole instead of line by line.
  std::string ass_script_;
  RunOutcome last_outcome_ = RunOutcome::kIdle;
  std::string last_error_;
};

}  // namespace quilldeck
