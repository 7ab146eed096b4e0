/*
 * Draws subtitles at the video frame's size and writes them as a PGS stream or a BDN folder.
 * WriteBluray goes line by line, WriteBlurayScript through the stretches of a script's timeline;
 * both pass their pictures in time order to a BlurayOutput, which quantises them and hides which
 * format is being written. Its Finish must follow the last Add, since only then is the stream file
 * committed or the BDN index written. An exception before that skips Finish.
 */
#include "bluray/bluray_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "bluray/bdn_writer.h"
#include "bluray/pgs_palette.h"
#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "render/ass_renderer.h"
#include "render/hd_renderer.h"
#include "render/shared_screen.h"

namespace quilldeck::bluray {

namespace {

// Tested after a picture has been added, so the buffer can exceed this by that picture's size.
constexpr size_t kWriteAwayBytes = size_t{1} << 20;

// 0:01:02.345
std::string TimeText(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
  return text;
}

// Both rows of a two-row line on one row for messages, parted by a bar.
std::string LineText(const TSubtitleLine& line) {
  const std::string text2 = line.Text2();
  return text2.empty() ? line.Text1() : line.Text1() + "|" + text2;
}

}  // namespace

// Standard definition has 720 columns for 4:3 and 16:9 alike, so the size alone does not tell the
// picture's shape.
VideoFormat VideoFormatFor(int lines, FrameRate rate) {
  switch (lines) {
    case 1080:
      return {1920, 1080, rate};
    case 720:
      return {1280, 720, rate};
    case 576:
      return {720, 576, rate};
    case 480:
      return {720, 480, rate};
  }
  throw InputError("--resolution " + std::to_string(lines) + " is not one of 1080, 720, 576, 480");
}

FrameRate FrameRateFromText(std::string_view text) {
  struct Known {
    double Fps;
    FrameRate Rate;
  };
  constexpr Known kKnown[] = {{23.976, FrameRate::k23_976}, {24, FrameRate::k24}, {25, FrameRate::k25},
                              {29.97, FrameRate::k29_97},   {30, FrameRate::k30}, {50, FrameRate::k50},
                              {59.94, FrameRate::k59_94}};
  // Text that does not parse keeps this value, matches no rate and ends in the same message as an
  // unsupported number.
  double fps = -1;
  try {
    fps = ParseDouble(text);
  } catch (const Error&) {
  }
  // The tolerance takes 24000 / 1001 = 23.976024 as 23.976 but refuses 23.98, which is 0.004 away.
  for (const auto& k : kKnown)
    if (std::abs(fps - k.Fps) < 0.0005) return k.Rate;
  throw InputError("--fps " + std::string(text) +
                   " is not a Blu-ray frame rate (23.976, 24, 25, 29.97, 30, 50, 59.94)");
}

namespace {

// The stream or the BDN folder being written, picture by picture.
class BlurayOutput {
 public:
  // Exactly one of bdn_ and sup_ is set, and the other methods choose their path by that. The job
  // is kept by reference and must outlive this object.
  explicit BlurayOutput(const BlurayJob& job)
      : job_(job), matrix_(MatrixForHeight(job.Video.Height)), writer_(job.Video, stream_) {
    if (job.Format == BlurayFormat::kBdn)
      bdn_.emplace(job.Output, job.Title, job.Language, job.Video);
    else
      sup_.emplace(job.Output);
  }

  // Shows `drawn` from start_ms to end_ms; `what` names it in a message about lateness.
  void Add(const PlacedPicture& drawn, int64_t start_ms, int64_t end_ms, const std::string& what) {
    const QuantizedPicture picture = Quantize(drawn, matrix_);
    if (bdn_) {
      bdn_->AddEvent(picture, start_ms, end_ms, job_.Forced);
      return;
    }
    const int64_t late = writer_.AddPicture(picture, TicksFromMs(start_ms), TicksFromMs(end_ms), job_.Forced);
    // Lateness is in 90 kHz ticks, so up to 90 ticks, one millisecond, goes unreported. The list
    // of names stops growing once it has reached 200 characters, but the greatest lateness is
    // still tracked.
    if (late > TicksFromMs(1)) {
      latest_late_ = std::max(latest_late_, late);
      if (late_ones_.size() < 200) late_ones_ += (late_ones_.empty() ? "" : ", ") + what;
    }
    if (stream_.size() >= kWriteAwayBytes) WriteAway();
  }

  void Finish(const char* kind, UserFeedback& feedback) {
    if (bdn_) {
      bdn_->Finish();
    } else {
      // The order matters: the writer may still add to stream_, the rest of stream_ must then
      // reach the file, and only a complete file may be committed.
      writer_.Finish();
      WriteAway();
      sup_->Commit();
    }
    if (latest_late_ > 0)
      feedback.ShowMessage(std::string(kind) + " " + late_ones_ +
                           " follow the one before too closely for a player to decode them in time; they "
                           "show up to " +
                           std::to_string(latest_late_ / 90) + " ms late.");
  }

 private:
  // The stream goes to the file a megabyte at a time: held whole (about 50 MB for the film at 1080p) it
  // costs a fresh page of memory every 4 kB. Film to 1080p SUP, CPU a subtitle: 607 us whole, 233 us.
  void WriteAway() {
    sup_->Write(std::string_view(reinterpret_cast<const char*>(stream_.data()), stream_.size()));
    // Clearing a vector keeps its capacity, so the following pictures reuse the same memory.
    stream_.clear();
  }

  const BlurayJob& job_;
  ColorMatrix matrix_;
  // Declared before writer_, which fills it, so that it is constructed first and destroyed last.
  std::vector<uint8_t> stream_;
  PgsStreamWriter writer_;
  std::optional<BdnWriter> bdn_;
  std::optional<ReplacingFile> sup_;
  int64_t latest_late_ = 0;
  std::string late_ones_;
};

}  // namespace

int WriteBluray(const TSubtitle& subtitle, const ConversionSettings& settings, const BlurayJob& job,
                Renderer& line_renderer, UserFeedback& feedback) {
  std::vector<TSubtitleLine> combined;
  CombineSharedScreenLines(subtitle, combined);
  // An empty combined means the subtitle's own lines are used as they are.
  const int count = combined.empty() ? subtitle.Count() : static_cast<int>(combined.size());
  // Lines are counted from 1 in both cases, hence the - 1 for the vector.
  auto line_at = [&](int i) -> const TSubtitleLine& {
    return combined.empty() ? subtitle.GetLine(i) : combined[static_cast<size_t>(i - 1)];
  };

  THdRenderer renderer(job.Video.Width, job.Video.Height);
  BlurayOutput output(job);
  PlacedPicture drawn;
  int written = 0;
  for (int i = 1; i <= count; ++i) {
    // Cancelling leaves the loop, not the function: the output is still finished with the lines
    // written so far, and their count returned.
    if (feedback.IsCancelled()) break;
    feedback.SetProgress(i - 1, count - 1);
    const TSubtitleLine& line = line_at(i);
    // A function, so that the text is put together only when a line fails. The line's own source
    // number is preferred, because i counts the lines after combining.
    const auto where = [&] {
      return "Subtitle line " + std::to_string(line.SourceLine > 0 ? line.SourceLine : i) + " (\"" +
             LineText(line) + "\")";
    };
    try {
      renderer.Render(line_renderer, line, subtitle.Placement(), settings, drawn);
      if (drawn.Blocks.empty()) continue;  // nothing to show: a blank cue
      output.Add(drawn, line.StartMs, line.EndMs, std::to_string(i));
      ++written;
    } catch (const InputError& e) {
      throw InputError(where() + " cannot be stored: " + e.what());
    }
  }
  output.Finish("Lines", feedback);
  return written;
}

int WriteBlurayScript(std::string_view script, std::string_view name, const ConversionSettings& settings,
                      const BlurayJob& job, UserFeedback& feedback) {
  AssFrame frame;
  frame.Width = job.Video.Width;
  frame.Height = job.Video.Height;
  // Square pixels in a 16:9 frame; 720 columns span 4:3 or 16:9 in the frames of standard definition.
  frame.Wide = job.Video.Height >= 720 || settings.Anamorphic;
  frame.DefaultFont = settings.FontName;
  AssRenderer renderer(script, name, frame);
  const std::string effects = AnimatedEffectsWarning(name, renderer.AnimatedEffects());
  if (!effects.empty()) feedback.ShowMessage(effects);

  BlurayOutput output(job);
  const auto stretches = renderer.Stretches();
  // The picture waiting to be written, and the one just drawn; neighbours with the same look are one.
  PlacedPicture shown, drawn;
  int64_t shown_start = 0, shown_end = 0;
  int written = 0;
  // Clearing the blocks marks the picture as written, so a second call does nothing. Blank
  // stretches end at the first test and are not counted.
  auto write_shown = [&] {
    if (shown.Blocks.empty()) return;
    try {
      output.Add(shown, shown_start, shown_end, TimeText(shown_start));
    } catch (const InputError& e) {
      throw InputError(std::string(name) + ": the picture at " + TimeText(shown_start) +
                       " cannot be stored: " + e.what());
    }
    shown.Blocks.clear();
    ++written;
  };
  for (size_t i = 0; i < stretches.size(); ++i) {
    if (feedback.IsCancelled()) break;
    feedback.SetProgress(static_cast<int>(i), static_cast<int>(stretches.size()) - 1);
    const auto [start, end] = stretches[i];
    renderer.RenderPlaced(start, end, drawn);
    // A stretch only extends the waiting picture if it follows without a gap and looks the same:
    // 1000 to 2000 and 2000 to 3500 ms become one picture from 1000 to 3500. A blank stretch
    // between two equal pictures keeps them apart.
    if (!drawn.Blocks.empty() && shown_end == start && drawn.SameLook(shown)) {
      shown_end = end;
      continue;
    }
    // The waiting picture must be written before the swap puts the new one in its place. The swap
    // avoids copying pixels, and the next RenderPlaced draws into the picture that was swapped
    // out.
    write_shown();
    std::swap(shown, drawn);
    shown_start = start;
    shown_end = end;
  }
  // The last picture is still waiting when the loop ends, also after a cancel.
  write_shown();
  output.Finish("The pictures at", feedback);
  return written;
}

}  // namespace quilldeck::bluray
