/*
 * Turns lines with two bracketed times into cues, each line on its own. ReadMpl2 splits a line
 * with ParseHead, cuts its text into rows, has the markup parsed and passes the result to the
 * sink, which checks the range and order of the times. A line that cannot be used is reported and
 * the reading goes on.
 */
#include <algorithm>
#include <cstdint>
#include <optional>

#include "subtitle/form_readers.h"
#include "subtitle/loose_timing.h"
#include "subtitle/subtitle_markup.h"

namespace quilldeck {
namespace {

constexpr int64_t kMsPerTenth = 100;
// More digits than this is not a time (and would overflow the milliseconds).
constexpr size_t kMaxDigits = 9;

// Blanks around the digits are allowed, a sign is not: " 12 " gives 12, "-1" gives nothing.
std::optional<int64_t> Tenths(std::string_view digits) {
  digits = Trim(digits);
  if (digits.empty() || digits.size() > kMaxDigits || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

struct Mpl2Head {
  std::optional<int64_t> start;
  std::optional<int64_t> end;  // nothing for "[]"
  // A view into the line that was parsed, not a copy.
  std::string_view text;
};

// "[12][34]text": the two bracketed groups, each read only if it holds digits.
std::optional<Mpl2Head> ParseHead(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  const size_t first = line.find(']');
  if (first == std::string_view::npos || first + 1 >= line.size() || line[first + 1] != '[')
    return std::nullopt;
  const size_t second = line.find(']', first + 2);
  if (second == std::string_view::npos) return std::nullopt;
  // For "[12][34]Hi" `first` is 3 and `second` is 7, so the end is the 2 bytes from 5 and the text
  // starts at 8.
  Mpl2Head head;
  head.start = Tenths(line.substr(1, first - 1));
  head.end = Tenths(line.substr(first + 2, second - first - 2));
  head.text = line.substr(second + 1);
  return head;
}

}  // namespace

// The start alone decides, so "[10][]Hi" counts as MPL2 here although ReadMpl2 skips it with a
// warning.
bool IsMpl2Line(std::string_view line) {
  const auto head = ParseHead(line);
  return head && head->start;
}

void ReadMpl2(const std::vector<std::string_view>& lines, CueSink& sink) {
  std::vector<std::string_view> rows;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = Trim(lines[k]);
    // Blank lines go without a warning but still count in `line_number`.
    if (line.empty()) continue;
    const int line_number = static_cast<int>(k) + 1;
    const auto head = ParseHead(line);
    if (!head || !head->start) {
      sink.Warn(line_number, "not an MPL2 line such as [10][25]text; skipped");
      continue;
    }
    if (!head->end) {
      sink.Warn(line_number, "a subtitle without an end time; skipped");
      continue;
    }
    rows.clear();
    std::string_view text = head->text;
    for (size_t bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|')) {
      rows.push_back(text.substr(0, bar));
      text.remove_prefix(bar + 1);
    }
    // The part after the last bar, or the whole text without one, so `rows` is never empty here.
    rows.push_back(text);
    // The frame form's markup: a leading "/" makes its row italic, {y:i} codes style rows.
    sink.Add(line_number, *head->start * kMsPerTenth, *head->end * kMsPerTenth,
             ParseMarkup(rows, MarkupDialect::kFrame));
  }
}

}  // namespace quilldeck
