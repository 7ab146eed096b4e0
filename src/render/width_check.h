// Refusing rows too wide for the frame: a row fits when it measures at most 699 pixels.
#pragma once

#include <string_view>

#include "job/conversion_settings.h"
#include "job/job_flags.h"
#include "job/user_feedback.h"
#include "render/text_engine.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

inline constexpr int kMaxRowWidth = 699;

bool RowsFit(int w1, int w2);

// Measures both rows in the subtitle font, sets WidthCheckPassed and reports a failure.
void CheckLineWidth(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                    UserFeedback& feedback, std::string_view text1, std::string_view text2);

// The same for a line drawn by its blocks (UsesBlockDrawing): refuses a row too wide (with wrapping on,
// only a word too wide) with the usual "is too long" message, and a line whose rows do not fit in the frame's
// height with a message naming the subtitle (`index`, 1-based) and its line in the file.
void CheckLineLayout(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                     UserFeedback& feedback, const TSubtitleLine& line, int index);

// Checks every line in order, stopping at the first that fails; on success shows "Subtitle Style
// Modified/Loaded Successfully" (not in command-line mode), reports SubtitleAccepted and sets
// SubtitleReady.
void CheckSubtitleWidths(TextEngine& engine, const ConversionSettings& settings, const TSubtitle& subtitle,
                         JobFlags& flags, UserFeedback& feedback);

}  // namespace quilldeck
