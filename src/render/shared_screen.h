// Cues that share the screen: two or more cues that start together, or so close together that cutting
// each to end 50 ms before the next would leave it no time at all (a sign at the top and speech at the
// bottom, two speakers), are drawn together instead.
#pragma once

#include <vector>

#include "subtitle/subtitle.h"

namespace quilldeck {

// A subtitle that overlaps or touches the next one ends this long before the next one begins.
inline constexpr double kOverlapGapMs = 50.0;

// The lines of `subtitle` with each group of cues that start within kOverlapGapMs of the group's first
// (and before its end) replaced by lines of the times between their ends: for the time they all show, one
// line of all their blocks (each keeps its placement; blocks at the same place stack, earlier cue on
// top); after the shortest ends, the others, and so on; no cue is lost. Ends closer together than the
// gap are joined, so that every new line gets time. Lines whose times do not parse stay as they are
// (the run reports them). False, with `out` untouched, when no cues share the screen.
bool CombineSharedScreenLines(const TSubtitle& subtitle, std::vector<TSubtitleLine>& out);

}  // namespace quilldeck
