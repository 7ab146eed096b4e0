#include "subtitle/tolerant_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "subtitle/cue_sink.h"
#include "subtitle/form_readers.h"
#include "subtitle/loose_timing.h"
#include "subtitle/subtitle_markup.h"
#include "subtitle/text_encoding.h"

namespace quilldeck {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMaxMs = std::numeric_limits<int32_t>::max();
// More digits than this in one group of a time is not a time (and would overflow).
constexpr size_t kMaxGroupDigits = 9;
// The form is decided within this many non-blank lines.
constexpr int kFormProbeLines = 30;
// A message box lists this many warnings; the rest are counted.
constexpr size_t kShownWarnings = 100;
// A film's subtitles take a few hundred kilobytes; a file far beyond that is something else, and
// reading it whole (then decoding it) would only exhaust the memory.
constexpr size_t kMaxFileBytes = size_t{64} << 20;

void ReadSrt(const std::vector<std::string_view>& lines, CueSink& sink) {
  const size_t n = lines.size();
  // Each line is looked at several times below (as text, and ahead of a blank line): decided once.
  std::vector<uint8_t> timing(n);
  for (size_t k = 0; k < n; ++k) timing[k] = IsTimingCandidate(lines[k]) ? 1 : 0;
  size_t i = 0;
  while (i < n && !timing[i]) ++i;
  for (size_t k = 0; k < i; ++k) {
    // A block number right before the first timing line is expected; other text is not.
    if (IsBlankLine(lines[k]) || (k + 1 == i && IsNumberLine(lines[k]))) continue;
    sink.Warn(static_cast<int>(k) + 1, "text before the first subtitle ignored");
    break;
  }
  std::vector<std::string_view> rows;
  while (i < n) {
    const size_t timing_index = i;
    // A cue is named by its number line where it has one.
    // Messages name the timing line, as the exact reader does: it is there with or without a number.
    const int cue_line = static_cast<int>(i) + 1;
    rows.clear();
    size_t last_row_index = 0;
    size_t j = i + 1;
    while (j < n && !timing[j]) {
      if (IsBlankLine(lines[j])) {
        size_t k = j + 1;
        while (k < n && IsBlankLine(lines[k])) ++k;
        // A blank line ends the cue when the next block follows, with or without its number;
        // otherwise it stands inside the cue's text.
        if (k >= n || timing[k] || (IsNumberLine(lines[k]) && k + 1 < n && timing[k + 1])) {
          j = k;
          break;
        }
        j = k;
        continue;
      }
      rows.push_back(lines[j]);
      last_row_index = j;
      ++j;
    }
    // Without a blank line between blocks, the next block's number ends up as the last row.
    if (j < n && !rows.empty() && last_row_index + 1 == j && IsNumberLine(rows.back())) rows.pop_back();

    const auto parsed = ParseTimingLine(lines[timing_index]);
    if (!parsed) {
      sink.Warn(
          static_cast<int>(timing_index) + 1,
          "unreadable timing line \"" + std::string(Trim(lines[timing_index])) + "\"; subtitle skipped");
    } else {
      sink.Add(cue_line, parsed->start, parsed->end, ParseMarkup(rows, MarkupDialect::kSrt));
    }
    i = j;
    while (i < n && !timing[i]) ++i;
  }
}

// Whether two read cues say the same thing at the same time (the lines they came from aside).
bool SameCue(const TSubtitleLine& a, const TSubtitleLine& b) {
  return a.StartMs == b.StartMs && a.EndMs == b.EndMs && a.Blocks == b.Blocks;
}

// Downloaded and generated captions often repeat a cue with the same times and text; drawn as they are,
// the copies stack into one picture showing the text several times. Each is kept once, with a word.
// The lines are in start order, so copies lie within one run of equal starts.
void DropRepeatedCues(std::vector<TSubtitleLine>& lines, CueSink& sink) {
  size_t kept = 0;
  size_t run_start = 0;  // the first kept line with the current start
  for (size_t i = 0; i < lines.size(); ++i) {
    if (kept > 0 && lines[kept - 1].StartMs != lines[i].StartMs) run_start = kept;
    const TSubtitleLine* earlier = nullptr;
    for (size_t k = run_start; k < kept && earlier == nullptr; ++k) {
      if (SameCue(lines[k], lines[i])) earlier = &lines[k];
    }
    if (earlier != nullptr) {
      sink.Warn(lines[i].SourceLine, "the same times and text as the subtitle on line " +
                                         std::to_string(earlier->SourceLine) + "; shown once");
      continue;
    }
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
}

// "{100}{200}text": the two frame numbers and the text; nothing when the line has no such head.
struct FrameLine {
  int64_t start = 0;
  std::optional<int64_t> end;
  std::string_view text;
};

std::optional<int64_t> ParseFrameNumber(std::string_view digits) {
  digits = Trim(digits);
  if (digits.empty() || digits.size() > kMaxGroupDigits ||
      !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

std::optional<FrameLine> ParseFrameHead(std::string_view line) {
  if (line.empty() || line[0] != '{') return std::nullopt;
  const size_t first_close = line.find('}');
  if (first_close == std::string_view::npos || first_close + 1 >= line.size() || line[first_close + 1] != '{')
    return std::nullopt;
  const size_t second_close = line.find('}', first_close + 2);
  if (second_close == std::string_view::npos) return std::nullopt;
  const auto start = ParseFrameNumber(line.substr(1, first_close - 1));
  if (!start) return std::nullopt;
  const std::string_view end_text = line.substr(first_close + 2, second_close - first_close - 2);
  FrameLine result{*start, std::nullopt, line.substr(second_close + 1)};
  if (!Trim(end_text).empty()) {
    result.end = ParseFrameNumber(end_text);
    if (!result.end) return std::nullopt;
  }
  return result;
}

int64_t FrameToMs(int64_t frame, double fps) {
  // Halves go to the even neighbour, as the frame-based reader of the window rounds. A tiny rate can
  // put the time beyond any integer; it is then only known to be too large.
  const double ms = std::nearbyint(static_cast<double>(frame * kMsPerSecond) / fps);
  return ms <= static_cast<double>(kMaxMs) ? static_cast<int64_t>(ms) : kMaxMs + 1;
}

void ReadFrameForm(const std::vector<std::string_view>& lines, const ReadOptions& options, CueSink& sink,
                   ReadResult& result) {
  struct Cue {
    int line;
    FrameLine head;
  };
  std::vector<Cue> cues;
  cues.reserve(lines.size());
  double fps = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = Trim(lines[k]);
    if (line.empty()) continue;
    const int line_number = static_cast<int>(k) + 1;
    const auto head = ParseFrameHead(line);
    if (!head) {
      sink.Warn(line_number, "not a frame-based subtitle line; skipped");
      continue;
    }
    // "{1}{1}25.000" or "{0}{0}25" before the first subtitle states the rate; it is never drawn.
    if (cues.empty() && fps == 0 && head->end == head->start && head->start <= 1) {
      if (const auto rate = TryParseDouble(Trim(head->text)); rate && *rate > 0 && std::isfinite(*rate)) {
        fps = *rate;
        continue;
      }
    }
    if (!head->end) {
      sink.Warn(line_number, "a subtitle without an end frame; skipped");
      continue;
    }
    cues.push_back({line_number, *head});
  }
  if (fps == 0) {
    if (options.Fps <= 0) {
      result.Refusal = kMissingFpsMessage;
      return;
    }
    fps = options.Fps;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3f", fps);
    sink.Warn(1, "no frame-rate line such as {1}{1}25.000; frames are counted at the conversion's " +
                     std::string(rate) + " frames per second");
  }
  std::vector<std::string_view> rows;
  for (const Cue& cue : cues) {
    rows.clear();
    std::string_view text = cue.head.text;
    for (size_t bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|')) {
      rows.push_back(text.substr(0, bar));
      text.remove_prefix(bar + 1);
    }
    rows.push_back(text);
    sink.Add(cue.line, FrameToMs(cue.head.start, fps), FrameToMs(*cue.head.end, fps),
             ParseMarkup(rows, MarkupDialect::kFrame));
  }
}

// WebVTT's "line:" and "align:" cue settings as a keypad position; 0 when neither is given.
int WebVttAlignment(std::string_view settings) {
  int row = -1;     // 0 bottom, 1 middle, 2 top
  int column = -1;  // 0 left, 1 centre, 2 right
  while (!settings.empty()) {
    size_t end = 0;
    while (end < settings.size() && !IsBlank(settings[end])) ++end;
    const std::string_view setting = settings.substr(0, end);
    settings = Trim(settings.substr(end));
    const size_t colon = setting.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = setting.substr(0, colon);
    std::string_view value = setting.substr(colon + 1);
    value = value.substr(0, value.find(','));
    if (key == "line" && !value.empty()) {
      if (value.back() == '%') {
        const auto percent = TryParseDouble(value.substr(0, value.size() - 1));
        if (percent) row = *percent < 34 ? 2 : *percent < 67 ? 1 : 0;
      } else if (const auto number = TryParseDouble(value)) {
        // Line numbers count from the top, negative ones from the bottom.
        row = *number < 0 ? 0 : 2;
      }
    } else if (key == "align") {
      if (value == "start" || value == "left") column = 0;
      if (value == "center" || value == "middle") column = 1;
      if (value == "end" || value == "right") column = 2;
    }
  }
  if (row < 0 && column < 0) return 0;
  return std::max(row, 0) * 3 + (column < 0 ? 1 : column) + 1;
}

void ReadWebVtt(const std::vector<std::string_view>& lines, CueSink& sink) {
  const size_t n = lines.size();
  size_t i = 1;  // line 0 is "WEBVTT" and its title
  while (i < n && !IsBlankLine(lines[i])) ++i;
  std::vector<std::string_view> rows;
  while (i < n) {
    while (i < n && IsBlankLine(lines[i])) ++i;
    if (i >= n) break;
    const size_t block_start = i;
    size_t block_end = i;
    while (block_end < n && !IsBlankLine(lines[block_end])) ++block_end;
    i = block_end;
    const std::string_view first = lines[block_start];
    const bool has_arrow = first.find("-->") != std::string_view::npos;
    if (!has_arrow && (first == "NOTE" || first.starts_with("NOTE ") || first.starts_with("NOTE\t") ||
                       first.starts_with("STYLE") || first.starts_with("REGION")))
      continue;
    size_t timing = block_start;
    if (!IsTimingCandidate(lines[timing])) ++timing;  // the cue's identifier comes first
    const int line_number = static_cast<int>(block_start) + 1;
    if (timing >= block_end || !IsTimingCandidate(lines[timing])) {
      sink.Warn(line_number, "text without a timing line; skipped");
      continue;
    }
    const auto parsed = ParseTimingLine(lines[timing]);
    if (!parsed) {
      sink.Warn(static_cast<int>(timing) + 1,
                "unreadable timing line \"" + std::string(Trim(lines[timing])) + "\"; subtitle skipped");
      continue;
    }
    rows.assign(lines.begin() + static_cast<std::ptrdiff_t>(timing + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(block_end));
    TTextBlock block = ParseMarkup(rows, MarkupDialect::kWebVtt);
    block.Alignment = WebVttAlignment(parsed->settings);
    sink.Add(line_number, parsed->start, parsed->end, std::move(block));
  }
}

std::string UnsupportedMessage(SubtitleForm form, std::string_view name) {
  if (form == SubtitleForm::kUnknown) return std::string(kUnsupportedFormatMessage);
  return std::string(kUnsupportedFormatMessage) + "\r\n\"" + std::string(name) + "\" is " +
         (form == SubtitleForm::kVobSubPictures ? "already" : "a") + " " + std::string(FormName(form)) +
         " file. Quilldeck reads SRT, WebVTT, frame-based {start}{end}, MPL2, SubViewer, SSA/ASS, SAMI and "
         "TTML subtitles; save it in one of those forms first.";
}

std::string JoinedWarnings(const std::vector<std::string>& warnings) {
  std::string text;
  const size_t shown = std::min(warnings.size(), kShownWarnings);
  for (size_t k = 0; k < shown; ++k) {
    if (k > 0) text += "\r\n";
    text += warnings[k];
  }
  if (shown < warnings.size())
    text += "\r\n... and " + std::to_string(warnings.size() - shown) + " more subtitles skipped or changed";
  return text;
}

// The file's bytes, read through the one file module; a file too large to be a subtitle is refused
// before it is read whole.
std::string ReadSubtitleFile(const std::string& file_name) {
  FileContents file = ReadWholeFile(file_name, kMaxFileBytes);
  if (file.error == EFBIG) {
    throw InputError("\"" + file_name + "\" is larger than " + std::to_string(kMaxFileBytes >> 20) +
                     " MB: not a subtitle file");
  }
  if (file.error != 0) throw FileErrorFromErrno(file_name, file.error);
  return std::move(file.text);
}

}  // namespace

std::vector<std::string_view> ReadableSubtitleExtensions(bool tolerant) {
  // SRT, WebVTT, frame-based and MPL2 (.txt, .sub), SubViewer (.sub), SSA/ASS, SAMI, TTML and DFXP.
  if (tolerant)
    return {"srt", "txt", "sub", "vtt", "mpl", "ass", "ssa", "smi", "sami", "ttml", "dfxp", "xml"};
  return {"srt", "txt", "sub"};
}

std::string_view FormName(SubtitleForm form) {
  switch (form) {
    case SubtitleForm::kSrt:
      return "SRT";
    case SubtitleForm::kFrame:
      return "frame-based";
    case SubtitleForm::kWebVtt:
      return "WebVTT";
    case SubtitleForm::kMpl2:
      return "MPL2 ([10][20]text)";
    case SubtitleForm::kSubViewer:
      return "SubViewer";
    case SubtitleForm::kSsa:
      return "SSA/ASS";
    case SubtitleForm::kSami:
      return "SAMI";
    case SubtitleForm::kTtml:
      return "TTML/XML";
    case SubtitleForm::kVobSubPictures:
      return "VobSub picture (.sub of an .idx/.sub pair)";
    case SubtitleForm::kUnknown:
      break;
  }
  return "unknown";
}

SubtitleForm DetectForm(std::string_view text) {
  size_t start = 0;
  int seen = 0;
  while (start < text.size() && seen < kFormProbeLines) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (seen++ == 0 && line.starts_with("WEBVTT")) return SubtitleForm::kWebVtt;
    if (ParseFrameHead(line)) return SubtitleForm::kFrame;
    if (IsMpl2Line(line)) return SubtitleForm::kMpl2;
    if (IsTimingCandidate(line)) return SubtitleForm::kSrt;
    if (StartsWithNoCase(line, "[SCRIPT INFO]") || StartsWithNoCase(line, "[V4") ||
        line.starts_with("Dialogue:"))
      return SubtitleForm::kSsa;
    if (StartsWithNoCase(line, "[INFORMATION]") || IsSubViewerTiming(line) || IsSubViewerScriptStart(line))
      return SubtitleForm::kSubViewer;
    if (StartsWithNoCase(line, "<SAMI")) return SubtitleForm::kSami;
    if (StartsWithNoCase(line, "<?XML") || StartsWithNoCase(line, "<TT")) return SubtitleForm::kTtml;
  }
  return SubtitleForm::kUnknown;
}

ReadResult ReadSubtitleBytes(std::string_view bytes, std::string_view name, const ReadOptions& options,
                             std::string* owner) {
  ReadResult result;
  // The pictures of a VobSub pair begin with an MPEG-2 pack header.
  if (bytes.starts_with(std::string_view("\x00\x00\x01\xBA", 4))) {
    result.Form = SubtitleForm::kVobSubPictures;
    result.Refusal = UnsupportedMessage(result.Form, name);
    return result;
  }
  DecodedText decoded = DecodeSubtitleBytes(bytes, options.Encoding, options.Language, owner);
  result.Encoding = std::move(decoded.Encoding);
  result.Form = DetectForm(decoded.Utf8);
  if (result.Form == SubtitleForm::kSsa) {
    result.Script = std::move(decoded.Utf8);
    return result;
  }
  const std::vector<std::string_view> lines = SplitLines(decoded.Utf8);
  // An SRT cue takes four lines or so; a frame-based or MPL2 one, one.
  const bool cue_per_line = result.Form == SubtitleForm::kFrame || result.Form == SubtitleForm::kMpl2;
  CueSink sink(name, result, cue_per_line ? lines.size() : lines.size() / 4 + 1);
  switch (result.Form) {
    case SubtitleForm::kSrt:
      ReadSrt(lines, sink);
      break;
    case SubtitleForm::kFrame:
      ReadFrameForm(lines, options, sink, result);
      break;
    case SubtitleForm::kWebVtt:
      ReadWebVtt(lines, sink);
      break;
    case SubtitleForm::kMpl2:
      ReadMpl2(lines, sink);
      break;
    case SubtitleForm::kSubViewer:
      ReadSubViewer(lines, sink);
      break;
    case SubtitleForm::kSami:
      ReadSami(decoded.Utf8, options.Language, sink);
      break;
    case SubtitleForm::kTtml:
      ReadTtml(decoded.Utf8, sink);
      break;
    default:
      result.Refusal = UnsupportedMessage(result.Form, name);
      return result;
  }
  if (!result.Refusal.empty()) return result;
  if (result.Lines.empty()) {
    result.Refusal.append("\"").append(name).append("\" holds no subtitle that can be read.");
    return result;
  }
  // The run reads the cues in time order; a file that is not is put in order, with a word.
  const auto by_start = [](const TSubtitleLine& a, const TSubtitleLine& b) { return a.StartMs < b.StartMs; };
  const auto unordered = std::is_sorted_until(result.Lines.begin(), result.Lines.end(), by_start);
  if (unordered != result.Lines.end()) {
    sink.Warn(unordered->SourceLine, "the subtitle starts before the one above it; all sorted by start time");
    std::stable_sort(result.Lines.begin(), result.Lines.end(), by_start);
  }
  DropRepeatedCues(result.Lines, sink);
  return result;
}

ReadResult LoadTolerant(TSubtitle& subtitle, const std::string& file_name, const ReadOptions& options,
                        UserFeedback& feedback) {
  subtitle.Clear();
  subtitle.SetLoaded(false);
  std::string bytes = ReadSubtitleFile(file_name);
  ReadResult result = ReadSubtitleBytes(bytes, file_name, options, &bytes);
  if (!result.Warnings.empty()) {
    if (options.Strict) throw InputError(JoinedWarnings(result.Warnings));
    feedback.ShowMessage(JoinedWarnings(result.Warnings));
  }
  if (!result.Refusal.empty()) {
    feedback.ShowMessage(result.Refusal);
    return result;
  }
  if (result.Form == SubtitleForm::kSsa) {
    subtitle.SetLoaded(true);
    return result;
  }
  subtitle.SetReadLines(std::move(result.Lines));
  result.Lines.clear();
  subtitle.SetLoaded(true);
  return result;
}

}  // namespace quilldeck
