#include "subtitle/loose_timing.h"

#include <algorithm>
#include <limits>
#include <string>

namespace quilldeck {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
// More digits than this in one group of a time is not a time (and would overflow).
constexpr size_t kMaxGroupDigits = 9;
// Ctrl-Z, the old end-of-text mark.
constexpr char kEndOfText = '\x1A';

struct Arrow {
  size_t begin = std::string_view::npos;  // first byte of the arrow
  size_t end = 0;                         // one past its ">"
};

// The arrow between two times: "-->", and the damaged forms "->", "- >", "-- >" found in real files.
// It must follow a digit (blanks between allowed), so that text with a "->" in it is not taken.
Arrow FindArrow(std::string_view line) {
  for (size_t gt = line.find('>'); gt != std::string_view::npos; gt = line.find('>', gt + 1)) {
    size_t k = gt;
    int dashes = 0;
    while (k > 0 && (line[k - 1] == '-' || IsBlank(line[k - 1]))) {
      dashes += line[k - 1] == '-' ? 1 : 0;
      --k;
    }
    if (dashes == 0) continue;
    // The start time's last digit comes before the arrow, blanks between allowed.
    size_t digit_end = k;
    while (digit_end > 0 && IsBlank(line[digit_end - 1])) --digit_end;
    if (digit_end == 0 || !IsDigit(line[digit_end - 1])) continue;
    return {k, gt + 1};
  }
  return {};
}

bool IsTimeSeparator(char c) {
  return c == ':' || c == ',' || c == '.';
}

// The time without the blanks that machine translation puts beside its separators ("00: 00: 49 ,412");
// blanks between two digits stay, so that "1 2:00" is still no time.
std::string WithoutBlanksAtSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (!IsBlank(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsBlank(text[end])) ++end;
    const bool beside_separator =
        (!out.empty() && IsTimeSeparator(out.back())) || (end < text.size() && IsTimeSeparator(text[end]));
    if (!beside_separator) out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// The length of the time at the front of `text` (after an end time come cue settings or coordinates):
// a sign, then groups of digits joined by separators with blanks beside them.
size_t TimeLength(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t end = 0;
  while (i < text.size() && IsDigit(text[i])) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    end = i;
    size_t k = i;
    while (k < text.size() && IsBlank(text[k])) ++k;
    if (k >= text.size() || !IsTimeSeparator(text[k])) break;
    ++k;
    while (k < text.size() && IsBlank(text[k])) ++k;
    i = k;
  }
  return end;
}

}  // namespace

bool IsNumberLine(std::string_view line) {
  line = Trim(line);
  return !line.empty() && std::all_of(line.begin(), line.end(), IsDigit);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  text = text.substr(0, text.find(kEndOfText));
  // Room for every line at once, counted from the line ends: a list grown by doubling leaves its
  // earlier blocks behind, and one beyond malloc's mmap threshold is given back and faulted in afresh.
  size_t ends = 0;
  for (const char c : text) ends += static_cast<size_t>(c == '\n') + static_cast<size_t>(c == '\r');
  std::vector<std::string_view> lines;
  lines.reserve(ends + 1);
  // The next LF and the next CR, each found with one fast search and looked for again once passed.
  size_t lf = text.find('\n');
  size_t cr = text.find('\r');
  size_t start = 0;
  while (start < text.size()) {
    if (lf != std::string_view::npos && lf < start) lf = text.find('\n', start);
    if (cr != std::string_view::npos && cr < start) cr = text.find('\r', start);
    const size_t end = std::min(lf, cr);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (end == cr && end + 1 == lf ? 2 : 1);
  }
  return lines;
}

std::optional<int64_t> ParseLooseTime(std::string_view raw) {
  const std::string compact = WithoutBlanksAtSeparators(Trim(raw));
  std::string_view text = compact;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text = Trim(text.substr(1));
  }
  // Up to four groups of digits joined by ":"; the fraction after "," or "." comes on top.
  std::string_view groups[4];
  int count = 0;
  size_t i = 0;
  while (count < 4) {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == from || i - from > kMaxGroupDigits) return std::nullopt;
    groups[count++] = text.substr(from, i - from);
    if (i >= text.size() || text[i] != ':') break;
    ++i;
  }
  std::string_view fraction;
  if (count == 4) {
    // "0:00:01:500": the fourth group holds the milliseconds.
    fraction = groups[--count];
  } else if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
    const size_t from = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction = text.substr(from, i - from);
    if (fraction.empty()) return std::nullopt;
  }
  if (i != text.size() || count < 2) return std::nullopt;
  const auto number = [](std::string_view digits) {
    int64_t value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
  };
  // The fraction is of a second: ",5" is 500 ms and digits after the third are cut off.
  int64_t ms = 0;
  for (size_t k = 0; k < 3; ++k) ms = ms * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
  if (count == 3) {
    ms +=
        number(groups[0]) * kMsPerHour + number(groups[1]) * kMsPerMinute + number(groups[2]) * kMsPerSecond;
  } else {
    ms += number(groups[0]) * kMsPerMinute + number(groups[1]) * kMsPerSecond;
  }
  return negative ? -ms : ms;
}

bool IsTimingCandidate(std::string_view line) {
  const Arrow arrow = FindArrow(line);
  if (arrow.begin == std::string_view::npos) return false;
  const std::string_view left = Trim(line.substr(0, arrow.begin));
  if (left.empty() || (!IsDigit(left.front()) && left.front() != '-')) return false;
  return Trim(line.substr(arrow.begin, arrow.end - arrow.begin)) == "-->" ||
         left.find_first_of(",.") != std::string_view::npos;
}

std::optional<Timing> ParseTimingLine(std::string_view line) {
  const Arrow arrow = FindArrow(line);
  if (arrow.begin == std::string_view::npos) return std::nullopt;
  const auto start = ParseLooseTime(line.substr(0, arrow.begin));
  std::string_view right = line.substr(arrow.end);
  while (!right.empty() && IsBlank(right.front())) right.remove_prefix(1);
  size_t token_end = TimeLength(right);
  if (token_end == 0) {
    while (token_end < right.size() && !IsBlank(right[token_end])) ++token_end;
  }
  const auto end = ParseLooseTime(right.substr(0, token_end));
  if (!start || !end) return std::nullopt;
  return Timing{*start, *end, Trim(right.substr(token_end))};
}

}  // namespace quilldeck
