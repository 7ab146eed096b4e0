#include "render/shared_screen.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "render/block_layout.h"

namespace quilldeck {

namespace {

// One line of the blocks of every cue shown.
TSubtitleLine Together(const std::vector<const TSubtitleLine*>& shown) {
  if (shown.size() == 1) return *shown.front();
  TSubtitleLine line;
  line.SourceLine = shown.front()->SourceLine;
  for (const TSubtitleLine* cue : shown)
    line.Blocks.insert(line.Blocks.end(), cue->Blocks.begin(), cue->Blocks.end());
  return line;
}

// A time between two lines of a group: `Ms` orders it, `Time` is the cue's own time that the line gets
// (an end before the group's start orders as the start but keeps its own time).
struct Boundary {
  int32_t Ms = 0;
  int32_t Time = 0;
};

void AppendGroup(const std::vector<const TSubtitleLine*>& group, std::vector<TSubtitleLine>& out) {
  const int32_t group_start = group.front()->StartMs;
  std::vector<Boundary> ends;
  for (const TSubtitleLine* cue : group) ends.push_back({std::max(cue->EndMs, group_start), cue->EndMs});
  std::stable_sort(ends.begin(), ends.end(),
                   [](const Boundary& a, const Boundary& b) { return a.Ms < b.Ms; });
  std::vector<Boundary> bounds{{group_start, group_start}};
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
    for (const TSubtitleLine* cue : group) {
      // Every cue shows in the first line, even one that would have ended within it.
      if (k == 0 || cue->EndMs > bounds[k].Ms) shown.push_back(cue);
    }
    TSubtitleLine line = Together(shown);
    line.StartMs = bounds[k].Time;
    line.EndMs = bounds[k + 1].Time;
    out.push_back(std::move(line));
  }
}

// Whether `next` starts within the gap of `first` and before `end`.
bool StartsWith(const TSubtitleLine& first, int32_t end, const TSubtitleLine& next) {
  return int64_t{next.StartMs} - first.StartMs <= kOverlapGapMs && next.StartMs <= end;
}

}  // namespace

bool CombineSharedScreenLines(const TSubtitle& subtitle, std::vector<TSubtitleLine>& out) {
  const int count = subtitle.Count();
  // Most films have no such cues: look before copying anything.
  bool any = false;
  for (int i = 1; i < count && !any; ++i) {
    any = StartsWith(subtitle.GetLine(i), subtitle.GetLine(i).EndMs, subtitle.GetLine(i + 1));
  }
  if (!any) return false;
  std::vector<TSubtitleLine> combined;
  std::vector<const TSubtitleLine*> group;
  for (int i = 1; i <= count;) {
    const TSubtitleLine& first = subtitle.GetLine(i);
    group.assign(1, &first);
    int next = i + 1;
    // Each further cue must start before the one before it ends.
    while (next <= count && StartsWith(first, group.back()->EndMs, subtitle.GetLine(next))) {
      group.push_back(&subtitle.GetLine(next));
      ++next;
    }
    if (group.size() > 1) {
      AppendGroup(group, combined);
    } else {
      combined.push_back(first);
    }
    i = next;
  }
  out = std::move(combined);
  return true;
}

}  // namespace quilldeck
