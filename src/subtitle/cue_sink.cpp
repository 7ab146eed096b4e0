#include "subtitle/cue_sink.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "subtitle/tolerant_reader.h"

namespace quilldeck {
namespace {

constexpr int64_t kMaxMs = std::numeric_limits<int32_t>::max();
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A row of nothing but spaces and no-break spaces ("&nbsp;" is how SAMI clears the screen).
bool IsEmptyText(std::string_view text) {
  while (!text.empty()) {
    if (text.front() == ' ') {
      text.remove_prefix(1);
    } else if (text.starts_with(kNoBreakSpace)) {
      text.remove_prefix(kNoBreakSpace.size());
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

CueSink::CueSink(std::string_view name, ReadResult& result, size_t expected_cues)
    : name_(name), result_(result) {
  result_.Lines.reserve(expected_cues);
}

void CueSink::Warn(int line, std::string_view text) {
  result_.Warnings.push_back(std::string(name_) + ":" + std::to_string(line) + ": " + std::string(text));
}

void CueSink::Add(int line, int64_t start, int64_t end, TTextBlock block) {
  if (start < 0 && end > 0 && !block.Rows.empty()) {
    // The part after 0:00 can still be shown.
    Warn(line, "the subtitle starts before 0:00; shown from 0:00");
    start = 0;
  }
  if (start < 0 || end < 0) return Warn(line, "a negative time; subtitle skipped");
  if (start > kMaxMs || end > kMaxMs) return Warn(line, "a time beyond 596 hours; subtitle skipped");
  if (end < start) return Warn(line, "the subtitle ends before it starts; skipped");
  if (block.Rows.empty()) return Warn(line, "a subtitle without text; skipped");
  TSubtitleLine entry;
  entry.StartMs = static_cast<int32_t>(start);
  entry.EndMs = static_cast<int32_t>(end);
  entry.Blocks.push_back(std::move(block));
  entry.SourceLine = line;
  result_.Lines.push_back(std::move(entry));
}

void StyledRowsBuilder::Text(std::string_view text, int style) {
  size_t i = 0;
  while (i < text.size()) {
    if (IsWhiteSpace(text[i])) {
      pending_space_ = true;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsWhiteSpace(text[end])) ++end;
    // A space between two words goes to the plainer of their two styles, so that an underline or a
    // strike-out does not reach beyond its words; none at the start of a row.
    const bool space = pending_space_ && !row_.empty();
    pending_space_ = false;
    if (space && std::popcount(static_cast<unsigned>(style)) >=
                     std::popcount(static_cast<unsigned>(row_.back().Style)))
      row_.back().Text += ' ';
    else if (space)
      row_.push_back({" ", style});
    if (row_.empty() || row_.back().Style != style) row_.push_back({std::string(), style});
    row_.back().Text += text.substr(i, end - i);
    i = end;
  }
}

void StyledRowsBuilder::RowBreak() {
  EndRow();
}

bool StyledRowsBuilder::Empty() const {
  return rows_.empty() && row_.empty();
}

TTextBlock StyledRowsBuilder::Take(int alignment) {
  EndRow();
  TTextBlock block;
  block.Rows = std::move(rows_);
  block.Alignment = alignment;
  rows_.clear();
  return block;
}

void StyledRowsBuilder::EndRow() {
  pending_space_ = false;
  std::erase_if(row_, [](const TTextSpan& span) { return span.Text.empty(); });
  bool empty = true;
  for (const TTextSpan& span : row_) empty = empty && IsEmptyText(span.Text);
  if (!empty) {
    // A style that changes after a space leaves that space at the end of the span before.
    while (!row_.back().Text.empty() && row_.back().Text.back() == ' ') row_.back().Text.pop_back();
    rows_.push_back(std::move(row_));
  }
  row_.clear();
}

}  // namespace quilldeck
