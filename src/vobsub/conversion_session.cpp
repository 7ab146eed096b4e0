#include "vobsub/conversion_session.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "job/convert_options.h"
#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/shared_screen.h"
#include "render/width_check.h"
#include "subtitle/tolerant_reader.h"
#include "vobsub/ass_conversion.h"
#include "vobsub/convertible_check.h"
#include "vobsub/index_file.h"
#include "vobsub/palette.h"
#include "vobsub/ps_packer.h"

namespace quilldeck {
namespace {

// Display times shortened by the run are listed by line up to this many.
constexpr int kListedShortenings = 20;

constexpr std::string_view kMsgAborted = "Operation Aborted";
constexpr std::string_view kMsgNotReady = "Please load a Srt/Sub/Txt subtitle.";
constexpr std::string_view kMsgTooWide = "Please use smaller font.";

}  // namespace

ConversionSession::ConversionSession(UserFeedback& feedback)
    : feedback_(feedback), own_renderer_(std::make_unique<Renderer>()), renderer_(own_renderer_.get()) {}

ConversionSession::ConversionSession(UserFeedback& feedback, Renderer& shared_renderer)
    : feedback_(feedback), renderer_(&shared_renderer) {}

ConversionSession::~ConversionSession() = default;

std::string ConversionSession::ChangeExt(const std::string& file_name, const std::string& new_ending) {
  return ReplaceLastFour(file_name, new_ending);
}

std::string ConversionSession::OutputName(const std::string& new_ending) const {
  return OutputPath(Settings.SubtitleFileName, OutputDir, OutputStem, new_ending);
}

bool ConversionSession::LoadSubtitleFile(const std::string& file_name) {
  Flags.SubtitleReady = false;
  Flags.WidthCheckPassed = false;
  Settings.SubtitleFileName = file_name;
  subtitle_ = std::make_unique<TSubtitle>();
  last_read_form_.clear();
  last_read_encoding_.clear();
  ass_script_.clear();
  if (Settings.TolerantReader) {
    ReadOptions options;
    options.Encoding = Settings.Encoding;
    if (Settings.LanguageHint) options.Language = Settings.LanguageCode();
    options.Fps = TryParseDouble(Settings.FpsText()).value_or(0);
    options.Strict = Settings.StrictReading;
    ReadResult read = LoadTolerant(*subtitle_, file_name, options, feedback_);
    last_read_form_ = FormName(read.Form);
    last_read_encoding_ = read.Encoding;
    ass_script_ = std::move(read.Script);
  } else {
    subtitle_->LoadFromFile(file_name, true, feedback_);
  }
  if (subtitle_->Loaded() && ass_script_.empty()) CheckConvertible(*subtitle_);
  return subtitle_->Loaded();
}

WidthCheckResult ConversionSession::CheckLoadedSubtitle() {
  if (subtitle_ == nullptr || !subtitle_->Loaded()) return WidthCheckResult::kNothingChecked;
  if (!ass_script_.empty()) {
    // libass places and wraps the script's events itself.
    Flags.SubtitleReady = true;
    Flags.WidthCheckPassed = true;
    return WidthCheckResult::kAccepted;
  }
  return CheckSubtitleWidths(*renderer_, Settings, *subtitle_, Flags, feedback_);
}

std::string ConversionSession::PreviewListEntry(const TSubtitleLine& line) {
  std::string entry = line.Text1();
  const std::string text2 = line.Text2();
  if (!text2.empty()) entry.append("|").append(text2);
  return entry;
}

double ConversionSession::DurationMs(const TSubtitle& subtitle, int index) {
  const TSubtitleLine& line = subtitle.GetLine(index);
  std::optional<double> next_start;
  if (index < subtitle.Count()) next_start = subtitle.GetLine(index + 1).StartMs;
  return DurationMs(line.StartMs, line.EndMs, next_start);
}

double ConversionSession::DurationMs(double start_ms, double end_ms, std::optional<double> next_start_ms) {
  if (next_start_ms && *next_start_ms <= end_ms) return *next_start_ms - start_ms - kOverlapGapMs;
  return end_ms - start_ms;
}

void ConversionSession::WriteLine(VobSubWriter& pair, int index, double start_ms, double duration_ms,
                                  const DrawingColors& colors, int stream) {
  const TSubtitleLine& line = DrawnLine(index);
  if (OnLineRendered) {
    RenderSubtitleLine(*renderer_, line, subtitle_->Placement(), Settings, picture_);
    OnLineRendered(line, picture_);
    ClampBandToFrame(picture_);
    pair.Add(picture_, start_ms, duration_ms, colors, stream);
  } else {
    // Nothing shows the picture: the line goes from layer masks to runs without a frame of pixels.
    RenderSubtitleLayers(*renderer_, line, subtitle_->Placement(), Settings, layers_);
    ClampBandToFrame(layers_);
    pair.Add(layers_, start_ms, duration_ms, colors, stream);
  }
}

const TSubtitleLine& ConversionSession::DrawnLine(int index) const {
  return drawn_lines_.empty() ? subtitle_->GetLine(index) : drawn_lines_[static_cast<size_t>(index - 1)];
}

RunOutcome ConversionSession::Start() {
  if (!run_stopped_) return last_outcome_;  // already running: a second start is no new run
  run_stopped_ = false;
  progress_position_ = 0;
  feedback_.SetProgress(0, progress_maximum_);
  if (!Flags.SubtitleReady || subtitle_ == nullptr) {
    feedback_.ShowMessage(kMsgNotReady);
    run_stopped_ = true;
    last_outcome_ = RunOutcome::kRefused;
  } else if (!Flags.WidthCheckPassed) {
    feedback_.ShowMessage(kMsgTooWide);
    run_stopped_ = true;
    last_outcome_ = RunOutcome::kRefused;
  } else {
    last_error_.clear();
    try {
      Generate();
    } catch (const std::exception& e) {
      // Whatever was written stays; both files are closed by now (their owners unwound) and the run
      // returns to idle with the error's text, which names the output file when one failed.
      run_stopped_ = true;
      last_outcome_ = RunOutcome::kFailed;
      const auto* file_error = dynamic_cast<const FileError*>(&e);
      last_error_ = file_error != nullptr && !file_error->path().empty()
                        ? file_error->path() + ": " + e.what()
                        : e.what();
      feedback_.ShowError(last_error_);
    }
  }
  return last_outcome_;
}

void ConversionSession::RequestStop() {
  if (run_stopped_) return;
  // The run sees the flag before its next line.
  run_stopped_ = true;
  progress_position_ = 0;
  feedback_.SetProgress(0, progress_maximum_);
  feedback_.ShowMessage(kMsgAborted);
}

void ConversionSession::Generate() {
  const TSubtitle& subtitle = *subtitle_;
  // Cues that start together are drawn together for their shared time (the 50 ms cut would give the
  // first none); the list then differs from the loaded one.
  drawn_lines_.clear();
  CombineSharedScreenLines(subtitle, drawn_lines_);
  const int count = drawn_lines_.empty() ? subtitle.Count() : static_cast<int>(drawn_lines_.size());
  auto line_at = [this](int i) -> const TSubtitleLine& { return DrawnLine(i); };
  progress_maximum_ = count - 1;
  feedback_.SetProgress(progress_position_, progress_maximum_);

  const PairNames names{OutputName(".idx"), OutputName(".sub"), OutputName(".Quilldeck_Help.txt"),
                        OutputName(kPaletteFileEnding)};
  // A frame-based subtitle named .sub would be overwritten by its own output.
  for (const std::string* out : {&names.Idx, &names.Sub, &names.Help, &names.Palette}) {
    if (SameFile(*out, Settings.SubtitleFileName)) {
      throw InputError("The output \"" + *out +
                       "\" would overwrite the subtitle file itself. Rename the subtitle (for example to "
                       ".txt) or choose another output folder.");
    }
  }

  if (!ass_script_.empty()) {
    WriteAssPair(Settings, ass_script_, Settings.SubtitleFileName, names, feedback_);
    run_stopped_ = true;
    last_outcome_ = RunOutcome::kCompleted;
    if (!Flags.CommandLineMode) feedback_.ShowMessage("All Done!");
    return;
  }

  const DrawingColors colors = DrawingColorsOf(Settings);
  VobSubWriter pair(names, IndexHeaderCommon(Settings), {{Settings.LanguageCode(), Settings.Forced}},
                    PaletteEntries(colors));
  // Display times that a unit cannot hold, told once the run ends rather than in a box per line.
  std::string shortened;
  int shortened_count = 0;

  for (int i = 1; i <= count; ++i) {
    if (run_stopped_) break;  // once set, the flag stays set for the rest of the loop
    ++progress_position_;
    feedback_.SetProgress(progress_position_, progress_maximum_);

    const TSubtitleLine& line = line_at(i);
    const std::optional<double> next_start =
        i < count ? std::optional<double>(line_at(i + 1).StartMs) : std::nullopt;
    const double wanted_ms = DurationMs(line.StartMs, line.EndMs, next_start);
    const double duration_ms = ClampDisplayMs(wanted_ms);
    if (duration_ms != wanted_ms && ++shortened_count <= kListedShortenings) {
      shortened += (shortened.empty() ? "" : "\r\n") + ShortenedDisplayNote(line, i, wanted_ms, duration_ms);
    }
    // An error ends the run (a line that cannot be stored, a failed write); the lines before it stay
    // in the pair, which reads as far as it goes.
    try {
      WriteLine(pair, i, line.StartMs, duration_ms, colors);
    } catch (const UnitTooLargeError& e) {
      throw InputError("Subtitle line " + std::to_string(i) + " (\"" + PreviewListEntry(line) +
                       "\") cannot be stored: " + e.what());
    }
    if (feedback_.IsCancelled()) RequestStop();
  }
  pair.Finish();
  if (shortened_count > kListedShortenings) {
    shortened += "\r\nand " + std::to_string(shortened_count - kListedShortenings) + " more subtitles";
  }
  if (shortened_count > 0) feedback_.ShowMessage(shortened);

  if (!run_stopped_) {
    const std::string help = pair.WriteHelp(Settings.PaletteFile);
    run_stopped_ = true;
    last_outcome_ = RunOutcome::kCompleted;
    if (!Flags.CommandLineMode) feedback_.ShowMessage(help);
  } else {
    last_outcome_ = RunOutcome::kAborted;
  }
}

}  // namespace quilldeck
