#include "bluray/bluray_run.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "bluray/bdn_writer.h"
#include "bluray/pgs_palette.h"
#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "render/hd_renderer.h"
#include "render/shared_screen.h"

namespace quilldeck::bluray {

namespace {

constexpr size_t kWriteAwayBytes = size_t{1} << 20;

std::string LineText(const TSubtitleLine& line) {
  const std::string text2 = line.Text2();
  return text2.empty() ? line.Text1() : line.Text1() + "|" + text2;
}

}  // namespace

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
  double fps = -1;
  try {
    fps = ParseDouble(text);
  } catch (const Error&) {
  }
  for (const auto& k : kKnown)
    if (std::abs(fps - k.Fps) < 0.0005) return k.Rate;
  throw InputError("--fps " + std::string(text) +
                   " is not a Blu-ray frame rate (23.976, 24, 25, 29.97, 30, 50, 59.94)");
}

int WriteBluray(const TSubtitle& subtitle, const ConversionSettings& settings, const BlurayJob& job,
                Renderer& line_renderer, UserFeedback& feedback) {
  std::vector<TSubtitleLine> combined;
  CombineSharedScreenLines(subtitle, combined);
  const int count = combined.empty() ? subtitle.Count() : static_cast<int>(combined.size());
  auto line_at = [&](int i) -> const TSubtitleLine& {
    return combined.empty() ? subtitle.GetLine(i) : combined[static_cast<size_t>(i - 1)];
  };

  THdRenderer renderer(job.Video.Width, job.Video.Height);
  const ColorMatrix matrix = MatrixForHeight(job.Video.Height);
  std::vector<uint8_t> stream;
  PgsStreamWriter writer(job.Video, stream);
  std::optional<BdnWriter> bdn;
  std::optional<ReplacingFile> sup;
  if (job.Format == BlurayFormat::kBdn)
    bdn.emplace(job.Output, job.Title, job.Language, job.Video);
  else
    sup.emplace(job.Output);
  // The stream goes to the file a megabyte at a time: held whole (about 50 MB for the film at 1080p) it
  // costs a fresh page of memory every 4 kB. Film to 1080p SUP, CPU a subtitle: 607 us whole, 233 us.
  auto write_away = [&] {
    sup->Write(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
    stream.clear();
  };
  PlacedPicture drawn;
  int written = 0;
  int64_t latest_late = 0;
  std::string late_lines;
  for (int i = 1; i <= count; ++i) {
    if (feedback.IsCancelled()) break;
    feedback.SetProgress(i - 1, count - 1);
    const TSubtitleLine& line = line_at(i);
    const auto where = [&] {
      return "Subtitle line " + std::to_string(line.SourceLine > 0 ? line.SourceLine : i) + " (\"" +
             LineText(line) + "\")";
    };
    try {
      const int64_t start_ms = line.StartMs;
      const int64_t end_ms = line.EndMs;
      renderer.Render(line_renderer, line, subtitle.Placement(), settings, drawn);
      if (drawn.Blocks.empty()) continue;  // nothing to show: a blank cue
      const QuantizedPicture picture = Quantize(drawn, matrix);
      if (bdn) {
        bdn->AddEvent(picture, start_ms, end_ms, job.Forced);
      } else {
        const int64_t late =
            writer.AddPicture(picture, TicksFromMs(start_ms), TicksFromMs(end_ms), job.Forced);
        if (late > TicksFromMs(1)) {
          latest_late = std::max(latest_late, late);
          if (late_lines.size() < 200) late_lines += (late_lines.empty() ? "" : ", ") + std::to_string(i);
        }
        if (stream.size() >= kWriteAwayBytes) write_away();
      }
      ++written;
    } catch (const InputError& e) {
      throw InputError(where() + " cannot be stored: " + e.what());
    }
  }
  if (bdn) {
    bdn->Finish();
  } else {
    writer.Finish();
    write_away();
    sup->Commit();
  }
  if (latest_late > 0)
    feedback.ShowMessage(
        "Lines " + late_lines +
        " follow the one before too closely for a player to decode them in time; they show up to " +
        std::to_string(latest_late / 90) + " ms late.");
  return written;
}

}  // namespace quilldeck::bluray
