// The SRT reader works by fixed columns: a timing line is recognised by its arrow, both times come from
// fixed columns, and the next three lines are the text. Block numbers and blank lines are simply lines
// that are not timing lines.
#include <algorithm>
#include <cstdint>

#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "job/text_helpers.h"
#include "subtitle/readers.h"
#include "subtitle/subtitle.h"
#include "subtitle/text_line_reader.h"

namespace quilldeck {
namespace {

constexpr std::string_view kSrtExtension = ".SRT";
constexpr std::string_view kArrow = "-->";

// 0-based offsets of the timing line's fields.
constexpr size_t kArrowColumn = 13;
constexpr size_t kStartColumn = 0;
constexpr size_t kEndColumn = 17;
constexpr size_t kTimeWidth = 12;
constexpr size_t kTimingLineMinLength = kEndColumn + kTimeWidth;  // 29

// Offsets and widths of hours, minutes, seconds and milliseconds inside one time's columns.
struct TimeGroup {
  size_t offset;
  size_t width;
  int64_t ms_per_unit;
};
constexpr TimeGroup kTimeGroups[] = {{0, 2, 3600000}, {3, 2, 60000}, {6, 2, 1000}, {9, 3, 1}};

bool HasArrow(std::string_view line) {
  return line.substr(std::min(kArrowColumn, line.size()), kArrow.size()) == kArrow;
}

}  // namespace

bool IsTimingLine(std::string_view line) {
  return line.size() >= kTimingLineMinLength && HasArrow(line);
}

std::string ParseSrtTime(std::string_view time_columns) {
  int64_t total = 0;
  for (const TimeGroup& group : kTimeGroups) {
    const std::string_view digits =
        time_columns.substr(std::min(group.offset, time_columns.size()), group.width);
    total += static_cast<int64_t>(ParseInt32(digits)) * group.ms_per_unit;
  }
  return IntToText(total);
}

bool IsSrtFile(const std::string& file_name) {
  if (!FileExists(file_name)) return false;
  if (AsciiUpper(FileExtension(file_name)) != kSrtExtension) return false;
  TextLineReader reader(file_name);
  reader.SkipLine();
  // Only the arrow is looked at: a second line shorter than 16 bytes cannot hold it.
  return HasArrow(reader.ReadLine());
}

void TSubtitle::ReadSrt(const std::string& file_name) {
  TextLineReader reader(file_name);
  std::string line;
  int line_number = 0;  // of the last line read, for messages
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    ++line_number;
    if (IsTimingLine(line)) {
      const int timing_line = line_number;
      const std::string_view columns(line);
      int32_t start_ms = 0, end_ms = 0;
      try {
        // Every stored time must fit 32 bits.
        start_ms = ParseInt32(ParseSrtTime(columns.substr(kStartColumn, kTimeWidth)));
        end_ms = ParseInt32(ParseSrtTime(columns.substr(kEndColumn, kTimeWidth)));
      } catch (const InputError& e) {
        throw InputError("line " + std::to_string(timing_line) + ": " + e.what());
      }
      line_number += 3;
      // Always three reads, whatever they hold: a second or third line only counts while the lines
      // before it were not empty, so a blank line ends the text.
      std::string text1 = reader.ReadLine();
      std::string text2 = reader.ReadLine();
      if (text2.empty() || text1.empty()) text2.clear();
      std::string text3 = reader.ReadLine();
      if (text3.empty() || text2.empty()) text3.clear();
      RemoveTagsInPlace(text1);
      RemoveTagsInPlace(text2);
      RemoveTagsInPlace(text3);
      AddLine(start_ms, end_ms, std::move(text1), std::move(text2), std::move(text3));
      lines_.back().SourceLine = timing_line;
    }
    loaded_ = true;
  }
}

}  // namespace quilldeck
