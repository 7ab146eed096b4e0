// The frame-based reader: every line is "{start}{end}text" with frame numbers, and the first line names
// the frame rate as "{1}{1}25.000". The rate comes from the file itself, never from the chosen output.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "job/text_helpers.h"
#include "job/utf8.h"
#include "subtitle/readers.h"
#include "subtitle/subtitle.h"
#include "subtitle/text_line_reader.h"

namespace quilldeck {
namespace {

constexpr std::string_view kTxtExtension = ".TXT";
constexpr std::string_view kSubExtension = ".SUB";
constexpr std::string_view kFpsPrefix = "{1}{1}";
constexpr size_t kBomLength = 3;
constexpr int64_t kMsPerSecond = 1000;
constexpr char kTextSeparator = '|';

// Positions are 1-based and signed, so that a failed search (0) minus one is -1 and selects nothing.
using Pos = int64_t;

// Bytes from position `from` to `to`, both included; empty when `to` < `from`.
std::string_view Between(std::string_view line, Pos from, Pos to) {
  if (from < 1 || to < from || from > static_cast<Pos>(line.size())) return {};
  return line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// Position of the first `needle` at or after position `start`; 0 when there is none.
Pos Position(std::string_view line, std::string_view needle, Pos start = 1) {
  const size_t at = line.find(needle, static_cast<size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<Pos>(at) + 1;
}

}  // namespace

bool IsFrameFile(const std::string& file_name) {
  if (!FileExists(file_name)) return false;
  const std::string extension = AsciiUpper(FileExtension(file_name));
  if (extension != kTxtExtension && extension != kSubExtension) return false;
  TextLineReader reader(file_name);
  reader.SkipLine();
  return reader.ReadLine().starts_with('{');
}

double ReadFps(std::string_view first_line, bool utf8_bom) {
  std::string_view line = first_line;
  if (utf8_bom) line.remove_prefix(std::min(kBomLength, line.size()));
  if (!line.starts_with(kFpsPrefix)) return 0;
  line.remove_prefix(kFpsPrefix.size());
  return ParseDouble(line);
}

std::string FrameToMsText(int32_t frame, double fps) {
  // The product is exact in 64 bits; the division and its rounding happen in double, halves going to
  // the even neighbour (the default rounding mode), so 62.5 ms becomes 62 and 187.5 ms becomes 188.
  const double ms = static_cast<double>(static_cast<int64_t>(frame) * kMsPerSecond) / fps;
  return WholeNumberText(std::nearbyint(ms));
}

TFrameLine ParseFrameLine(std::string_view line, double fps, bool utf8_bom) {
  TFrameLine entry;
  // Without "}{" the start frame's text is empty and its parse fails, so the end frame is only looked
  // for behind a real "}{".
  const Pos p1 = Position(line, "{");
  const Pos p2 = Position(line, "}{");
  entry.StartMs = FrameToMsText(ParseInt32(Between(line, p1 + 1, p2 - 1)), fps);
  const Pos end_brace = Position(line, "}", p2 + 2);
  entry.EndMs = FrameToMsText(ParseInt32(Between(line, p2 + 2, end_brace - 1)), fps);

  const std::string_view text = line.substr(static_cast<size_t>(end_brace));
  const size_t first_bar = text.find(kTextSeparator);
  if (first_bar == std::string_view::npos) {
    entry.Text1 = text;
  } else {
    entry.Text1 = text.substr(0, first_bar);
    const std::string_view rest = text.substr(first_bar + 1);
    const size_t second_bar = rest.find(kTextSeparator);
    if (second_bar == std::string_view::npos) {
      entry.Text2 = rest;
    } else {
      // Further bars stay in the third text.
      entry.Text2 = rest.substr(0, second_bar);
      entry.Text3 = rest.substr(second_bar + 1);
    }
  }
  if (!utf8_bom) {
    // Normalised before the tags are removed: a tag between two stray bytes must not join them into
    // one character.
    entry.Text1 = NormalizeUtf8(std::move(entry.Text1));
    entry.Text2 = NormalizeUtf8(std::move(entry.Text2));
    entry.Text3 = NormalizeUtf8(std::move(entry.Text3));
  }
  return entry;
}

void TSubtitle::ReadFrameBased(const std::string& file_name, UserFeedback& feedback) {
  TextLineReader reader(file_name);
  double fps = 0;
  bool first_line = true;
  std::string line;
  int line_number = 0;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    ++line_number;
    int32_t start_ms = 0, end_ms = 0;
    TFrameLine entry;
    try {
      if (first_line) fps = ReadFps(line, utf8_bom_);
      first_line = false;
      if (fps == 0) {
        feedback.ShowMessage(kMissingFpsMessage);
        loaded_ = false;
        return;
      }
      // Every time is frame / rate: a rate that is not a positive finite number gives no time at all.
      if (!(fps > 0) || !std::isfinite(fps)) throw InputError("the frame rate is not a positive number");
      // The first line, "{1}{1}25.000", is an entry like any other: frame 1 to frame 1, text "25.000".
      entry = ParseFrameLine(line, fps, utf8_bom_);
      // Every stored time must fit 32 bits; a frame number far beyond any film fails here.
      start_ms = ParseInt32(entry.StartMs);
      end_ms = ParseInt32(entry.EndMs);
    } catch (const InputError& e) {
      throw InputError("line " + std::to_string(line_number) + ": " + e.what());
    }
    RemoveTagsInPlace(entry.Text1);
    RemoveTagsInPlace(entry.Text2);
    RemoveTagsInPlace(entry.Text3);
    AddLine(start_ms, end_ms, std::move(entry.Text1), std::move(entry.Text2), std::move(entry.Text3));
    lines_.back().SourceLine = line_number;
    loaded_ = true;
  }
}

}  // namespace quilldeck
