#include "render/shared_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "job/number_text.h"
#include "render/block_layout.h"

namespace quilldeck {

namespace {

struct Timed {
  const TSubtitleLine* Line = nullptr;
  double Start = 0, End = 0;
};

std::optional<Timed> TimesOf(const TSubtitleLine& line) {
  const std::optional<double> start = TryParseDouble(line.StartMs);
  const std::optional<double> end = TryParseDouble(line.EndMs);
  if (!start || !end) return std::nullopt;
  return Timed{&line, *start, *end};
}

// A time of the group as text: the line's own text where the time is one of its own.
struct Boundary {
  double Ms = 0;
  const std::string* Text = nullptr;
};

TSubtitleLine Together(const std::vector<const TSubtitleLine*>& shown) {
  if (shown.size() == 1) return *shown.front();
  TSubtitleLine line;
  line.SourceLine = shown.front()->SourceLine;
  std::string* texts[] = {&line.Text1, &line.Text2, &line.Text3};
  for (size_t i = 0; i < shown.size(); ++i) {
    for (TTextBlock& block : BlocksOf(*shown[i])) line.Blocks.push_back(std::move(block));
    if (i < std::size(texts)) *texts[i] = shown[i]->Text1;
  }
  return line;
}

void AppendGroup(const std::vector<Timed>& group, std::vector<TSubtitleLine>& out) {
  std::vector<Boundary> ends;
  for (const Timed& t : group) ends.push_back({std::max(t.End, group.front().Start), &t.Line->EndMs});
  std::stable_sort(ends.begin(), ends.end(),
                   [](const Boundary& a, const Boundary& b) { return a.Ms < b.Ms; });
  std::vector<Boundary> bounds{{group.front().Start, &group.front().Line->StartMs}};
  for (const Boundary& end : ends) {
    // An end within the gap of the boundary before it would make a line the cut leaves no time:
    // the earlier line shows until this end instead.
    if (bounds.size() > 1 && end.Ms - bounds.back().Ms <= kOverlapGapMs) {
      bounds.back() = end;
    } else if (end.Ms > bounds.back().Ms || bounds.size() == 1) {
      bounds.push_back(end);
    }
  }
  std::vector<const TSubtitleLine*> shown;
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    shown.clear();
    for (const Timed& t : group) {
      // Every cue shows in the first line, even one that would have ended within it.
      if (k == 0 || t.End > bounds[k].Ms) shown.push_back(t.Line);
    }
    TSubtitleLine line = Together(shown);
    line.StartMs = *bounds[k].Text;
    line.EndMs = *bounds[k + 1].Text;
    out.push_back(std::move(line));
  }
}

}  // namespace

namespace {

// Whether line i starts a group: the next line starts within the gap of it and before it ends.
bool SharesWithNext(const TSubtitle& subtitle, int i) {
  if (i >= subtitle.Count()) return false;
  const std::optional<Timed> first = TimesOf(subtitle.LineRef(i));
  const std::optional<double> next = TryParseDouble(subtitle.LineRef(i + 1).StartMs);
  return first && next && *next - first->Start <= kOverlapGapMs && *next <= first->End;
}

}  // namespace

bool CombineSharedScreenLines(const TSubtitle& subtitle, std::vector<TSubtitleLine>& out) {
  const int count = subtitle.Count();
  // Most films have no such cues: look before copying anything.
  bool any = false;
  for (int i = 1; i < count && !any; ++i) any = SharesWithNext(subtitle, i);
  if (!any) return false;
  std::vector<TSubtitleLine> combined;
  for (int i = 1; i <= count;) {
    const std::optional<Timed> first = TimesOf(subtitle.LineRef(i));
    std::vector<Timed> group;
    if (first) group.push_back(*first);
    int next = i + 1;
    while (first && next <= count) {
      const std::optional<Timed> t = TimesOf(subtitle.LineRef(next));
      if (!t || t->Start - first->Start > kOverlapGapMs || t->Start > group.back().End) break;
      group.push_back(*t);
      ++next;
    }
    if (group.size() > 1) {
      AppendGroup(group, combined);
    } else {
      combined.push_back(subtitle.LineRef(i));
    }
    i = next;
  }
  out = std::move(combined);
  return true;
}

}  // namespace quilldeck
