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
constexpr std::string_view kAcceptedMessage = "Subtitle Style Modified/Loaded Successfully";

std::string TooLongMessage(std::string_view text1, std::string_view text2, std::string_view ending) {
  std::string message;
  message.append(kMessageStart).append(kCrLf);
  message.append(text1).append(kCrLf);
  message.append(text2).append(kCrLf);
  message.append(ending);
  return message;
}

}  // namespace

bool RowsFit(int w1, int w2) {
  return w1 <= kMaxRowWidth && w2 <= kMaxRowWidth;
}

void CheckLineWidth(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                    UserFeedback& feedback, std::string_view text1, std::string_view text2) {
  engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
  const int w1 = std::abs(engine.Measure(text1).Width);
  const int w2 = std::abs(engine.Measure(text2).Width);
  if (RowsFit(w1, w2)) {
    flags.WidthCheckPassed = true;
    return;
  }
  flags.WidthCheckPassed = false;
  // Right after a load the list of lines goes, and the user must reload; on a re-check after a change
  // of settings the loaded lines stay usable and a smaller font is enough.
  if (!flags.SubtitleReady) {
    feedback.PreviewListCleared();
    feedback.ShowMessage(TooLongMessage(text1, text2, kEndingAfterLoad));
  } else {
    feedback.ShowMessage(TooLongMessage(text1, text2, kEndingAfterChange));
  }
}

void CheckLineLayout(TextEngine& engine, const ConversionSettings& settings, JobFlags& flags,
                     UserFeedback& feedback, const TSubtitleLine& line, int index) {
  thread_local TBlockLayout layout;
  const TLayoutCheck check =
      LayOutBlocks(engine, line, settings, FrameHeightForFps(settings.FpsText()), layout);
  flags.WidthCheckPassed = check.Problem == LayoutProblem::kNone;
  if (flags.WidthCheckPassed) return;
  const std::string_view ending = flags.SubtitleReady ? kEndingAfterChange : kEndingAfterLoad;
  if (!flags.SubtitleReady) feedback.PreviewListCleared();
  if (check.Problem == LayoutProblem::kRowTooWide) {
    // The usual message quotes the line's two rows; a row of a block is quoted on its own.
    if (line.Blocks.empty()) {
      feedback.ShowMessage(TooLongMessage(line.Text1, line.Text2, ending));
    } else {
      feedback.ShowMessage(TooLongMessage(check.Row, "", ending));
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

void CheckSubtitleWidths(TextEngine& engine, const ConversionSettings& settings, const TSubtitle& subtitle,
                         JobFlags& flags, UserFeedback& feedback) {
  if (subtitle.Count() == 0) return;
  // The lines as the run draws them: cues that share the screen are checked together.
  std::vector<TSubtitleLine> shared_lines;
  const bool shared = CombineSharedScreenLines(subtitle, shared_lines);
  const int count = shared ? static_cast<int>(shared_lines.size()) : subtitle.Count();
  for (int i = 1; i <= count; ++i) {
    const TSubtitleLine& line = shared ? shared_lines[static_cast<size_t>(i - 1)] : subtitle.LineRef(i);
    if (UsesBlockDrawing(line, settings)) {
      CheckLineLayout(engine, settings, flags, feedback, line, i);
    } else {
      CheckLineWidth(engine, settings, flags, feedback, line.Text1, line.Text2);
    }
    if (!flags.WidthCheckPassed) return;
  }
  if (!flags.CommandLineMode) feedback.ShowMessage(kAcceptedMessage);
  feedback.SubtitleAccepted(settings.SubtitleFileName);
  flags.SubtitleReady = true;
}

}  // namespace quilldeck
