#include "vobsub/convertible_check.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "job/decimal_numbers.h"
#include "job/errors.h"

namespace quilldeck {
namespace {

// How much of a refused row its message quotes.
constexpr size_t kQuotedCharacters = 40;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CharacterCount(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The first `count` characters of `text`, cut on a character boundary.
std::string_view Head(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if (!IsContinuationByte(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

void CheckRow(std::string_view row, const TSubtitleLine& line, int index) {
  if (row.size() <= kMaxRowCharacters) return;  // never more characters than bytes
  const size_t characters = CharacterCount(row);
  if (characters <= kMaxRowCharacters) return;
  throw InputError(LineName(line, index) + ": a row of " + std::to_string(characters) +
                   " characters is far wider than the frame (at most " + std::to_string(kMaxRowCharacters) +
                   "): \"" + std::string(Head(row, kQuotedCharacters)) + "...\"");
}

void CheckTime(double ms, const char* what, const TSubtitleLine& line, int index) {
  if (ms >= 0 && ms < kLatestTimeMs) return;
  // The index's own form, with the sign in front where the index would put it inside.
  const std::string time = (ms < 0 ? "-" : "") + TSubtitle::MsToTimestamp(std::fabs(ms));
  throw InputError(LineName(line, index) + ": the " + what + " time " + time +
                   (ms < 0 ? " is negative" : " is 100 hours or later") +
                   "; an index holds times from 00:00:00:000 to 99:59:59:999");
}

}  // namespace

std::string LineName(const TSubtitleLine& line, int index) {
  return line.SourceLine > 0 ? "line " + std::to_string(line.SourceLine)
                             : "subtitle " + std::to_string(index);
}

void CheckConvertible(const TSubtitle& subtitle) {
  if (subtitle.Count() == 0) {
    throw InputError(
        "no subtitle found: no line is a timing line (\"00:00:01,000 --> 00:00:02,500\" in an SRT file, "
        "\"{25}{50}text\" in a frame-based one)");
  }
  for (int i = 1; i <= subtitle.Count(); ++i) CheckConvertibleLine(subtitle.GetLine(i), i);
}

void CheckConvertibleLine(const TSubtitleLine& line, int index) {
  CheckTime(line.StartMs, "start", line, index);
  CheckTime(line.EndMs, "end", line, index);
  for (const TTextBlock& block : line.Blocks) {
    for (const TStyledRow& row : block.Rows) {
      // Nearly every row is short enough in bytes already: only a long one is joined and counted.
      size_t bytes = 0;
      for (const TTextSpan& span : row) bytes += span.Text.size();
      if (bytes <= kMaxRowCharacters) continue;
      std::string text;
      text.reserve(bytes);
      for (const TTextSpan& span : row) text += span.Text;
      CheckRow(text, line, index);
    }
  }
}

double ClampDisplayMs(double duration_ms) {
  return std::clamp(duration_ms, 0.0, kMaxDisplayMs);
}

// Why line `index` shows for `shown_ms` and not the `wanted_ms` its times ask for.
std::string ShortenedDisplayNote(const TSubtitleLine& line, int index, double wanted_ms, double shown_ms) {
  std::string why = " ms, the longest a DVD subtitle can stay";
  if (wanted_ms < 0) {
    why = line.EndMs < line.StartMs ? " ms: its end comes before its start"
                                    : " ms: the next subtitle starts too soon";
  }
  return LineName(line, index) + ": shown for " + WholeNumberText(shown_ms) + " ms instead of " +
         WholeNumberText(std::trunc(wanted_ms)) + why;
}

}  // namespace quilldeck
