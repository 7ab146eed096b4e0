/*
 * Walks the loaded lines once and tallies three kinds of problem: the undecodable mark is searched
 * for in every text span, while the other two checks run for two-row placement alone.
 */
#include "ui/read_problems.h"

#include <string>
#include <string_view>

namespace quilldeck::ui::main_window {

ReadProblems FindReadProblems(const TSubtitle& subtitle) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  ReadProblems problems;
  const auto count_in = [&problems](std::string_view text) {
    // The search resumes past the whole mark, so two marks side by side count as two.
    for (size_t at = text.find(kReplacement); at != std::string_view::npos;
         at = text.find(kReplacement, at + kReplacement.size()))
      ++problems.Unreadable;
  };
  const bool two_rows = subtitle.Placement() == LinePlacement::kTwoRows;
  for (int i = 1; i <= subtitle.Count(); ++i) {
    const TSubtitleLine& line = subtitle.GetLine(i);
    for (const TTextBlock& block : line.Blocks) {
      for (const TStyledRow& row : block.Rows) {
        for (const TTextSpan& span : row) count_in(span.Text);
      }
    }
    if (!two_rows) continue;
    // The exact readers keep markup as text and draw two rows.
    if (!line.Text3().empty()) ++problems.ThirdRows;
    const auto tagged = [](const std::string& text) { return text.find("{\\") != std::string::npos; };
    // Counts lines, not tags: a line with tags in both rows adds one.
    if (tagged(line.Text1()) || tagged(line.Text2())) ++problems.Tags;
  }
  return problems;
}

}  // namespace quilldeck::ui::main_window
