#include "vobsub/conversion_session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "job/errors.h"
#include "job/number_text.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/shared_screen.h"
#include "render/width_check.h"
#include "vobsub/help_text.h"
#include "vobsub/index_file.h"
#include "vobsub/palette.h"
#include "vobsub/ps_packer.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {
namespace {

// A subtitle that overlaps or touches the next one ends this long before the next one begins.
constexpr double kOverlapGapMs = 50.0;

// The packs gathered before they go to the .sub file in one write. Larger batches save few system calls
// and spread the heap over more fresh memory, which costs more than the calls on a virtual machine.
constexpr size_t kPackBatchBytes = size_t{128} << 10;

constexpr std::string_view kMsgAborted = "Operation Aborted";
constexpr std::string_view kMsgNotReady = "Please load a Srt/Sub/Txt subtitle.";
constexpr std::string_view kMsgTooWide = "Please use smaller font.";

// An output file opened for writing in binary mode; every write is checked and a failure raises a
// FileError with the system's text. Closing is checked too: a full disk often shows only there.
class OutputFile {
 public:
  // kNone: the caller writes large blocks of its own, which go to the system as they are.
  enum class Buffering { kLarge, kNone };

  explicit OutputFile(std::string path, Buffering buffering = Buffering::kLarge) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) throw FileErrorFromErrno(path_, errno);
    if (buffering == Buffering::kNone) {
      std::setvbuf(file_, nullptr, _IONBF, 0);
      return;
    }
    // The index gets a short line per subtitle: a large buffer turns a film into a few system calls.
    // Left uninitialised, its pages are only touched as far as the file's bytes fill it.
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  }
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) throw FileErrorFromErrno(path_, errno);
  }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) throw FileErrorFromErrno(path_, errno);
  }

 private:
  static constexpr size_t kBufferSize = size_t{64} << 10;

  std::string path_;
  std::unique_ptr<char[]> buffer_;  // outlives file_: declared first, destroyed last
  std::FILE* file_ = nullptr;
};

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

}  // namespace

ConversionSession::ConversionSession(UserFeedback& feedback)
    : feedback_(feedback), own_engine_(std::make_unique<TextEngine>()), engine_(own_engine_.get()) {}

ConversionSession::ConversionSession(UserFeedback& feedback, TextEngine& shared_engine)
    : feedback_(feedback), engine_(&shared_engine) {}

ConversionSession::~ConversionSession() = default;

std::string ConversionSession::ChangeExt(const std::string& file_name, const std::string& new_ending) {
  // Every loadable subtitle name ends in a dot and three letters.
  const size_t keep = file_name.size() >= 4 ? file_name.size() - 4 : 0;
  return file_name.substr(0, keep) + new_ending;
}

std::string ConversionSession::OutputName(const std::string& new_ending) const {
  std::string name = ChangeExt(Settings.SubtitleFileName, new_ending);
  if (OutputDir.empty()) return name;
  return (std::filesystem::path(OutputDir) / std::filesystem::path(name).filename()).string();
}

bool ConversionSession::LoadSubtitleFile(const std::string& file_name) {
  Flags.SubtitleReady = false;
  Flags.WidthCheckPassed = false;
  Settings.SubtitleFileName = file_name;
  subtitle_ = std::make_unique<TSubtitle>();
  subtitle_->LoadFromFile(file_name, true, feedback_);
  return subtitle_->Loaded();
}

void ConversionSession::CheckLoadedSubtitle() {
  if (subtitle_ == nullptr || !subtitle_->Loaded()) return;
  CheckSubtitleWidths(*engine_, Settings, *subtitle_, Flags, feedback_);
}

std::string ConversionSession::PreviewListEntry(const TSubtitleLine& line) {
  return line.Text2.empty() ? line.Text1 : line.Text1 + "|" + line.Text2;
}

double ConversionSession::DurationMs(const TSubtitle& subtitle, int index) {
  return DurationMs(subtitle.LineRef(index),
                    index < subtitle.Count() ? &subtitle.LineRef(index + 1) : nullptr);
}

double ConversionSession::DurationMs(const TSubtitleLine& line, const TSubtitleLine* next) {
  const double start = ParseDouble(line.StartMs);
  const double end = ParseDouble(line.EndMs);
  double duration = end - start;
  if (next != nullptr) {
    const double next_start = ParseDouble(next->StartMs);
    if (next_start <= end) duration = next_start - start - kOverlapGapMs;
  }
  return duration;
}

void ConversionSession::ButtonGenerateClick() {
  run_stopped_ = !run_stopped_;
  progress_position_ = 0;
  feedback_.SetProgress(0, progress_maximum_);
  if (run_stopped_) {
    // A click while a run is active: the run sees the flag before its next line.
    feedback_.ShowMessage(kMsgAborted);
    return;
  }
  feedback_.EnableSettingControls(false);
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
      // returns to idle with the error's text.
      run_stopped_ = true;
      last_outcome_ = RunOutcome::kFailed;
      last_error_ = e.what();
      feedback_.ShowError(last_error_);
    }
  }
  feedback_.EnableSettingControls(true);
}

void ConversionSession::Generate() {
  const TSubtitle& subtitle = *subtitle_;
  // Cues that start together are drawn together for their shared time (the 50 ms cut would give the
  // first none); the list then differs from the loaded one.
  std::vector<TSubtitleLine> shared_lines;
  const bool shared = CombineSharedScreenLines(subtitle, shared_lines);
  const int count = shared ? static_cast<int>(shared_lines.size()) : subtitle.Count();
  auto line_at = [&](int i) -> const TSubtitleLine& {
    return shared ? shared_lines[static_cast<size_t>(i - 1)] : subtitle.LineRef(i);
  };
  progress_maximum_ = count - 1;
  feedback_.SetProgress(progress_position_, progress_maximum_);

  const std::string idx_name = OutputName(".idx");
  const std::string sub_name = OutputName(".sub");
  const std::string help_name = OutputName(".Quilldeck_Help.txt");
  // A frame-based subtitle named .sub would be overwritten by its own output.
  for (const std::string* out : {&idx_name, &sub_name, &help_name}) {
    if (SameFile(*out, Settings.SubtitleFileName)) {
      throw InputError("The output \"" + *out +
                       "\" would overwrite the subtitle file itself. Rename the subtitle (for example to "
                       ".txt) or choose another output folder.");
    }
  }

  const DrawingColors colors = DrawingColorsOf(Settings);
  OutputFile idx(idx_name);
  idx.Write(IndexHeader(Settings));
  // The packs of many lines gather here and go to the file in one large write each, straight from this
  // buffer: the file's own buffer would only copy them once more.
  OutputFile sub(sub_name, OutputFile::Buffering::kNone);
  packs_.clear();
  packs_.reserve(kPackBatchBytes + kMaxPacksPerUnit * kPackSize);
  // The bytes of packs_ whose index lines are written: only those may reach the .sub. Taken before the
  // write, so that after a failed write nothing is tried twice.
  size_t listed = 0;
  auto flush_packs = [&] {
    sub.Write(packs_.data(), std::exchange(listed, 0));
    packs_.clear();
  };
  int64_t packs_written = 0;

  try {
    for (int i = 1; i <= count; ++i) {
      if (run_stopped_) break;  // once set, the flag stays set for the rest of the loop
      feedback_.ProcessPendingEvents();
      ++progress_position_;
      feedback_.SetProgress(progress_position_, progress_maximum_);

      const TSubtitleLine& line = line_at(i);
      const double start_ms = ParseDouble(line.StartMs);
      const double duration_ms = DurationMs(line, i < count ? &line_at(i + 1) : nullptr);
      if (OnLineRendered || Mode != RenderMode::kDilation) {
        RenderSubtitleLine(*engine_, line, Settings, picture_, Mode);
        if (OnLineRendered) OnLineRendered(picture_);
        ClampBandToFrame(picture_);
        EncodeSubPicture(picture_, colors, duration_ms, unit_);
      } else {
        // Nothing shows the picture: the line goes from layer masks to runs without a frame of pixels.
        RenderSubtitleLayers(*engine_, line, Settings, layers_);
        ClampBandToFrame(layers_);
        EncodeSubPicture(layers_, colors, duration_ms, unit_);
      }

      int packs = 0;
      try {
        packs = PackSubPictureUnit(unit_, start_ms, packs_);
      } catch (const UnitTooLargeError& e) {
        throw InputError("Subtitle line " + std::to_string(i) + " (\"" + PreviewListEntry(line) +
                         "\") cannot be stored: " + e.what());
      }
      idx.Write(TimestampLine(start_ms, packs_written * static_cast<int64_t>(kPackSize)));
      packs_written += packs;
      listed = packs_.size();
      if (packs_.size() >= kPackBatchBytes) flush_packs();
    }
  } catch (...) {
    // An error ends the run (a line that cannot be stored, a failed write); the lines before it keep
    // their packs, as they keep their index lines, so the pair left behind reads as far as it goes.
    flush_packs();
    throw;
  }
  flush_packs();
  idx.Close();
  sub.Close();

  if (!run_stopped_) {
    const std::string help = HelpText(colors, idx_name, sub_name, help_name);
    OutputFile help_file(help_name);
    help_file.Write(help);
    help_file.Close();
    run_stopped_ = true;
    last_outcome_ = RunOutcome::kCompleted;
    if (!Flags.CommandLineMode) feedback_.ShowMessage(help);
  } else {
    last_outcome_ = RunOutcome::kAborted;
  }
}

}  // namespace quilldeck
