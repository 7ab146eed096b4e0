/*
 * Turns measured row widths and block layouts into a verdict and, on a refusal, a message for the
 * user. CheckSubtitleWidths walks the lines in order and sends each to CheckLineLayout or
 * CheckLineWidth; both leave their verdict in WidthCheckPassed, which the loop reads to stop at
 * the first failure. SubtitleReady is set here only once a whole pass has succeeded; until then
 * its old value chooses between the wording and result for a fresh load and those for changed
 * settings.
 */
#include "render/width_check.h"

#include <cstdlib>
#include <string>

#include "render/block_layout.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/shared_screen.h"

namespace quilldeck {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kMessageStart = "The string ";
constexpr std::string_view kEndingAfterLoad =
    "is too long. Please correct the SRT and reload it. You can just use a smaler font size.";
constexpr std::string_view kEndingAfterChange = "is too long. Please use a smaler font size.";
constexpr std::string_view kEndingPreview = "is too long.";
constexpr std::string_view kAcceptedMessage = "Subtitle Style Modified/Loaded Successfully";

}  // namespace

// An empty `text2` still adds its CR LF, so a single row "ABC" comes out as the opening, ABC, a
// blank line and the ending.
std::string TooLongMessage(std::string_view text1, std::string_view text2, TooLongWhen when) {
  const std::string_view ending = when == TooLongWhen::kAfterLoad     ? kEndingAfterLoad
                                  : when == TooLongWhen::kAfterChange ? kEndingAfterChange
                                                                      : kEndingPreview;
  std::string message;
  message.append(kMessageStart).append(kCrLf);
  message.append(text1).append(kCrLf);
  message.append(text2).append(kCrLf);
  message.append(ending);
  return message;
}

// The limit is inclusive and holds for each row by itself: 699 and 699 fit, 700 and 0 do not.
bool RowsFit(int w1, int w2) {
  return w1 <= kMaxRowWidth && w2 <= kMaxRowWidth;
}

bool LineFits(TextEngine& engine, const ConversionSettings& settings, std::string_view text1,
              std::string_view text2) {
  // Both measurements use the engine's selected font, so the selection has to come first;
  // repeating it for every line costs nothing while the settings stay the same.
  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  // Only the magnitude counts: a width of -710 becomes 710 and is refused, while unconverted it
  // would slip under the upper limit.
  const int w1 = std::abs(engine.Measure(text1).Width);
  const int w2 = std::abs(engine.Measure(text2).Width);
  return RowsFit(w1, w2);
}

void CheckLineWidth(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                    UserFeedback& feedback, std::string_view text1, std::string_view text2) {
  if (LineFits(engine, settings, text1, text2)) {
    flags.WidthCheckPassed = true;
    return;
  }
  flags.WidthCheckPassed = false;
  // Right after a load the list of lines goes, and the user must reload; on a re-check after a change
  // of settings the loaded lines stay usable and a smaller font is enough.
  feedback.ShowMessage(TooLongMessage(
      text1, text2, flags.SubtitleReady ? TooLongWhen::kAfterChange : TooLongWhen::kAfterLoad));
}

void CheckLineLayout(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                     UserFeedback& feedback, const TSubtitleLine& line, LinePlacement placement, int index) {
  // Kept per thread and reused from line to line; the verdict below is read from `check`, not from
  // the layout.
  thread_local TBlockLayout layout;
  const TLayoutCheck check =
      LayOutBlocks(engine, line, settings, FrameHeightForFps(settings.FpsText()), layout);
  flags.WidthCheckPassed = check.Problem == LayoutProblem::kNone;
  if (flags.WidthCheckPassed) return;
  const TooLongWhen when = flags.SubtitleReady ? TooLongWhen::kAfterChange : TooLongWhen::kAfterLoad;
  if (check.Problem == LayoutProblem::kRowTooWide) {
    // The usual message quotes the line's two rows; a row of a block is quoted on its own.
    if (placement == LinePlacement::kTwoRows && line.Blocks.size() <= 1) {
      feedback.ShowMessage(TooLongMessage(line.Text1(), line.Text2(), when));
    } else {
      feedback.ShowMessage(TooLongMessage(check.Row, "", when));
    }
    return;
  }
  std::string message = "Subtitle " + std::to_string(index);
  if (line.SourceLine > 0) message += " (line " + std::to_string(line.SourceLine) + " of the file)";
  message += " has " + std::to_string(check.Rows) + " rows: more than the frame holds. ";
  message += flags.SubtitleReady ? "Please use a smaller font size."
                                 : "Please correct the subtitle and reload it, or use a smaller font size.";
  feedback.ShowMessage(message);
}

WidthCheckResult CheckSubtitleWidths(TextEngine& engine, const ConversionSettings& settings,
                                     const TSubtitle& subtitle, JobFlags& flags, UserFeedback& feedback) {
  // An empty subtitle returns before any flag is written or message shown, so the flags keep their
  // earlier values.
  if (subtitle.Count() == 0) return WidthCheckResult::kNothingChecked;
  const TextEngine::MeasuringOnly measuring;
  // The lines as the run draws them: cues that share the screen are checked together.
  std::vector<TSubtitleLine> shared_lines;
  // When cues were combined, `count` and `i` run over the combined list, so the number quoted in a
  // message is a position in that list.
  const bool shared = CombineSharedScreenLines(subtitle, shared_lines);
  const int count = shared ? static_cast<int>(shared_lines.size()) : subtitle.Count();
  for (int i = 1; i <= count; ++i) {
    const TSubtitleLine& line = shared ? shared_lines[static_cast<size_t>(i - 1)] : subtitle.GetLine(i);
    if (UsesBlockDrawing(line, subtitle.Placement(), settings)) {
      CheckLineLayout(engine, settings, flags, feedback, line, subtitle.Placement(), i);
    } else {
      CheckLineWidth(engine, settings, flags, feedback, line.Text1(), line.Text2());
    }
    if (!flags.WidthCheckPassed) {
      return flags.SubtitleReady ? WidthCheckResult::kRefusedAfterChange
                                 : WidthCheckResult::kRefusedAfterLoad;
    }
  }
  if (!flags.CommandLineMode) feedback.ShowMessage(kAcceptedMessage);
  // Set last because the checks above read the old value: set earlier, a failure right after a
  // load would be reported as one after a change.
  flags.SubtitleReady = true;
  return WidthCheckResult::kAccepted;
}

}  // namespace quilldeck
