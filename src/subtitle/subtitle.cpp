#include "subtitle/subtitle.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/utf8.h"
#include "subtitle/readers.h"

namespace quilldeck {
namespace {

constexpr std::array<char, 3> kUtf8Bom = {'\xEF', '\xBB', '\xBF'};

constexpr double kMsPerHour = 3600000;
constexpr double kMsPerMinute = 60000;
constexpr double kMsPerSecond = 1000;

// Every tag is removed once, opening tags before closing ones, so only the first pair of each kind goes.
constexpr std::array<std::string_view, 12> kRemovedTags = {"<u>",  "<b>",  "<i>",  "<U>",  "<B>",  "<I>",
                                                           "</u>", "</b>", "</i>", "</U>", "</B>", "</I>"};

std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

void TSubtitle::LoadFromFile(const std::string& file_name, bool clear_first, UserFeedback& feedback) {
  loaded_ = false;
  placement_ = LinePlacement::kTwoRows;
  // The first access to the file: a file that cannot be read fails here, before any format test.
  utf8_bom_ = HasUtf8Bom(file_name);
  if (IsSrtFile(file_name)) {
    if (clear_first) Clear();
    ReadSrt(file_name);
    return;
  }
  if (IsFrameFile(file_name)) {
    if (clear_first) Clear();
    ReadFrameBased(file_name, feedback);
    return;
  }
  feedback.ShowMessage(kUnsupportedFormatMessage);
}

std::string TSubtitleLine::RowText(size_t row) const {
  for (const TTextBlock& block : Blocks) {
    if (row < block.Rows.size()) {
      std::string text;
      for (const TTextSpan& span : block.Rows[row]) text += span.Text;
      return text;
    }
    row -= block.Rows.size();
  }
  return {};
}

TSubtitleLine PlainLine(int32_t start_ms, int32_t end_ms, std::vector<std::string> rows) {
  TSubtitleLine line;
  line.StartMs = start_ms;
  line.EndMs = end_ms;
  // Empty rows at the end say nothing; one before a row with text keeps that row in its place.
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  TTextBlock& block = line.Blocks.emplace_back();
  block.Rows.reserve(rows.size());
  for (std::string& row : rows) block.Rows.push_back({TTextSpan{std::move(row), 0}});
  return line;
}

void TSubtitle::AddLine(int32_t start_ms, int32_t end_ms, std::string text1, std::string text2,
                        std::string text3) {
  if (!utf8_bom_) {
    // Without a byte-order mark the file may be in any 8-bit encoding; whatever is not UTF-8 becomes
    // U+FFFD so that every later consumer can trust the text.
    text1 = NormalizeUtf8(std::move(text1));
    text2 = NormalizeUtf8(std::move(text2));
    text3 = NormalizeUtf8(std::move(text3));
  }
  lines_.push_back(PlainLine(start_ms, end_ms, {std::move(text1), std::move(text2), std::move(text3)}));
}

std::string TSubtitle::MsToTimestamp(double ms) {
  // Each field is cut, never rounded, and the remainder carried on in double: a fraction of a
  // millisecond is dropped at the end rather than rounded up into the next second.
  double rest = ms;
  const double hours = std::trunc(rest / kMsPerHour);
  rest -= hours * kMsPerHour;
  const double minutes = std::trunc(rest / kMsPerMinute);
  rest -= minutes * kMsPerMinute;
  const double seconds = std::trunc(rest / kMsPerSecond);
  rest -= seconds * kMsPerSecond;
  return PadLeft(WholeNumberText(hours), 2) + ":" + PadLeft(WholeNumberText(minutes), 2) + ":" +
         PadLeft(WholeNumberText(seconds), 2) + ":" + PadLeft(WholeNumberText(std::trunc(rest)), 3);
}

void TSubtitle::RemoveTagsInPlace(std::string& text) {
  if (text.find('<') == std::string::npos) return;
  for (const std::string_view tag : kRemovedTags) {
    const size_t at = text.find(tag);
    if (at != std::string::npos) text.erase(at, tag.size());
  }
}

bool TSubtitle::HasUtf8Bom(const std::string& file_name) {
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(file_name.c_str(), "rb"));
  if (!file) throw FileErrorFromErrno(file_name, errno);
  std::array<char, kUtf8Bom.size()> head{};
  const size_t got = std::fread(head.data(), 1, head.size(), file.get());
  if (got < head.size() && std::ferror(file.get())) throw FileErrorFromErrno(file_name, errno);
  return got == head.size() && head == kUtf8Bom;
}

}  // namespace quilldeck
