// Refusing rows too wide for the frame: a row fits when it measures at most 699 pixels.
#pragma once

#include <string>
#include <string_view>

#include "job/conversion_settings.h"
#include "job/run_flags.h"
#include "job/user_feedback.h"
#include "render/renderer.h"
#include "render/text_engine.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

inline constexpr int kMaxRowWidth = 699;

bool RowsFit(int w1, int w2);

// Where a row was found too long; the message tells what to do next.
enum class TooLongWhen {
  kAfterLoad,    // the lines are dropped and must be reloaded
  kAfterChange,  // the lines stay; a smaller font is enough
  kPreview,      // a single line drawn on the preview
};

// "The string" CR LF row 1 CR LF row 2 CR LF and the ending for `when`.
std::string TooLongMessage(std::string_view text1, std::string_view text2, TooLongWhen when);

// True when both rows, measured in the subtitle font, fit.
bool LineFits(TextEngine& engine, const ConversionSettings& settings, std::string_view text1,
              std::string_view text2);

// LineFits, setting WidthCheckPassed and reporting a failure.
void CheckLineWidth(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                    UserFeedback& feedback, std::string_view text1, std::string_view text2);

// The same for a line drawn by its blocks (UsesBlockDrawing): refuses a row too wide (with wrapping on,
// only a word too wide) with the usual "is too long" message, and a line whose rows do not fit in the frame's
// height with a message naming the subtitle (`index`, 1-based) and its line in the file. A two-row line's
// message quotes its two rows, a block's row is quoted on its own. A word that wrapping had to cut is told
// as a warning naming the line: appended to `warnings` when given (one line each), else shown at once.
void CheckLineLayout(Renderer& renderer, const ConversionSettings& settings, JobFlags& flags,
                     UserFeedback& feedback, const TSubtitleLine& line, LinePlacement placement, int index,
                     std::string* warnings = nullptr);

enum class WidthCheckResult {
  kNothingChecked,      // the subtitle has no lines
  kAccepted,            // every line fits: SubtitleReady is set
  kRefusedAfterLoad,    // a line of a subtitle just loaded is too long: its lines are to be dropped
  kRefusedAfterChange,  // a line is too long in the changed settings: the lines stay loaded
};

// Checks every line in order, stopping at the first that fails; on success shows "Subtitle Style
// Modified/Loaded Successfully" (not in command-line mode) and sets SubtitleReady.
WidthCheckResult CheckSubtitleWidths(Renderer& renderer, const ConversionSettings& settings,
                                     const TSubtitle& subtitle, JobFlags& flags, UserFeedback& feedback);

}  // namespace quilldeck
