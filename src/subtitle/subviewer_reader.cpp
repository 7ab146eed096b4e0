/*
 * Reads two related subtitle layouts into cues handed to a CueSink. ReadSubViewer skips leading
 * blank lines, then either passes a file opening with a script-start line to ReadScript, where
 * each time mark closes one cue and opens the next, or walks blocks made of a "start,end" line and
 * the text under it. Both gather rows as views into the caller's lines, so those lines must stay
 * alive until ParseMarkup has run.
 */
#include <optional>
#include <string>

#include "subtitle/form_readers.h"
#include "subtitle/loose_timing.h"
#include "subtitle/subtitle_markup.h"

namespace quilldeck {
namespace {

constexpr std::string_view kRowBreak = "[BR]";

// "[00:01:02]" of the older script form: seconds as milliseconds.
std::optional<int64_t> ScriptTime(std::string_view line) {
  line = Trim(line);
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return std::nullopt;
  const std::string_view inside = line.substr(1, line.size() - 2);
  // A colon is required and a fraction refused, so a bracketed word such as "[music]" stays text.
  // The ".0" added below gives ParseLooseTime a fraction: "[00:01:02]" is parsed as "00:01:02.0".
  if (inside.find(':') == std::string_view::npos || inside.find_first_of(".,") != std::string_view::npos)
    return std::nullopt;
  return ParseLooseTime(std::string(inside) + ".0");
}

// Splits a text line at every "[br]" (any case) into rows.
void AppendRows(std::string_view text, std::vector<std::string_view>& rows) {
  for (;;) {
    size_t at = std::string_view::npos;
    for (size_t k = 0; k + kRowBreak.size() <= text.size(); ++k) {
      if (StartsWithNoCase(text.substr(k), kRowBreak)) {
        at = k;
        break;
      }
    }
    // With no break left, `at` is npos and the whole remainder becomes the last row. "a[br]b"
    // gives "a" and "b"; an empty line still gives one empty row.
    rows.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + kRowBreak.size());
  }
}

// The script form: "[hh:mm:ss]" marks; the text between two marks is shown from the first to the second.
void ReadScript(const std::vector<std::string_view>& lines, size_t from, CueSink& sink) {
  std::optional<int64_t> start;
  int start_line = 0;
  std::vector<std::string_view> rows;
  for (size_t k = from; k < lines.size(); ++k) {
    const std::string_view line = Trim(lines[k]);
    if (line.empty()) continue;
    if (StartsWithNoCase(line, "**") && line.find("END SCRIPT") != std::string_view::npos) break;
    if (const auto time = ScriptTime(line)) {
      // Two marks in a row leave no rows, so the gap between them yields no cue: marks at 1, 3 and
      // 5 seconds with text only after the first give one cue, 1 to 3.
      if (start && !rows.empty())
        sink.Add(start_line, *start, *time, ParseMarkup(rows, MarkupDialect::kFrame));
      rows.clear();
      start = time;
      start_line = static_cast<int>(k) + 1;
      continue;
    }
    if (!start) {
      sink.Warn(static_cast<int>(k) + 1, "text before the first time mark ignored");
      continue;
    }
    // Rows are split at "|", as in the frame form.
    for (size_t bar = line.find('|'), at = 0;; bar = line.find('|', at)) {
      // Without a further bar, `bar` is npos, which as a count takes the rest of the line.
      rows.push_back(line.substr(at, bar == std::string_view::npos ? bar : bar - at));
      if (bar == std::string_view::npos) break;
      at = bar + 1;
    }
  }
  if (start && !rows.empty()) sink.Warn(start_line, "the last subtitle has no end mark; skipped");
}

}  // namespace

bool IsSubViewerTiming(std::string_view line) {
  // "00:00:01.00,00:00:04.00"
  const size_t comma = line.find(',');
  // The first comma separates the two times, so their fractions need a dot. An SRT line also holds
  // commas, hence the test for its arrow.
  return comma != std::string_view::npos && line.find("-->") == std::string_view::npos &&
         ParseLooseTime(line.substr(0, comma)) && ParseLooseTime(line.substr(comma + 1));
}

bool IsSubViewerScriptStart(std::string_view line) {
  return line.starts_with("**") && line.find("START SCRIPT") != std::string_view::npos;
}

void ReadSubViewer(const std::vector<std::string_view>& lines, CueSink& sink) {
  const size_t n = lines.size();
  size_t i = 0;
  while (i < n && IsBlankLine(lines[i])) ++i;
  if (i < n && IsSubViewerScriptStart(Trim(lines[i]))) return ReadScript(lines, i + 1, sink);
  if (i < n && StartsWithNoCase(Trim(lines[i]), "[INFORMATION]")) {
    while (i < n && !StartsWithNoCase(Trim(lines[i]), "[END INFORMATION]")) ++i;
    if (i == n) {
      sink.Warn(1, "an [INFORMATION] header without [END INFORMATION]; nothing read");
      return;
    }
    ++i;
  }
  std::vector<std::string_view> rows;
  while (i < n) {
    const std::string_view line = Trim(lines[i]);
    const int line_number = static_cast<int>(i) + 1;
    ++i;
    // "[SUBTITLE]" and its settings line ("[COLF]&HFFFFFF,[SIZE]12,[FONT]Arial") set a look for the
    // whole file, which the conversion's settings decide here.
    if (line.empty() || (line.starts_with('[') && !IsSubViewerTiming(line))) continue;
    if (!IsSubViewerTiming(line)) {
      sink.Warn(line_number, "text without a timing line; skipped");
      while (i < n && !IsBlankLine(lines[i])) ++i;
      continue;
    }
    const size_t comma = line.find(',');
    const auto start = ParseLooseTime(line.substr(0, comma));
    const auto end = ParseLooseTime(line.substr(comma + 1));
    rows.clear();
    // A following timing line ends the cue even without a blank line between. Bracketed lines met
    // here are kept as text.
    while (i < n && !IsBlankLine(lines[i]) && !IsSubViewerTiming(Trim(lines[i])))
      AppendRows(lines[i++], rows);
    // Both times hold values because IsSubViewerTiming has already parsed the same two halves.
    sink.Add(line_number, *start, *end, ParseMarkup(rows, MarkupDialect::kSrt));
  }
}

}  // namespace quilldeck
