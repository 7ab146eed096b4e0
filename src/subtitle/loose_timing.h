// The pieces of a subtitle file that the tolerant reader takes loosely: its lines, whatever their ends,
// and timing lines written in the many ways real files write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "job/text_helpers.h"

namespace quilldeck {

bool IsNumberLine(std::string_view line);
// `prefix` in upper case; `text` in any case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The text's lines without their ends (CR LF, LF or a lone CR); a 1A byte ends the text.
std::vector<std::string_view> SplitLines(std::string_view text);

// A time as files write it: [-]H:MM:SS,mmm with any number of hour digits, the hours left out, "," "."
// or ":" before 1 to 3 millisecond digits (a fraction of a second: ",5" is 500 ms). Blanks around it
// and beside its separators ("00: 00: 49,412") are allowed. Returns signed milliseconds, or nothing when the
// text is not a time.
std::optional<int64_t> ParseLooseTime(std::string_view text);

// A line that is meant as a timing line: a digit or a sign first and an arrow after a digit. Whether
// its times can be read is decided later, so that a damaged one is reported rather than taken as text.
// With a damaged arrow the start must show its milliseconds, so that a row such as "9:00 -> 17:00"
// stays text.
bool IsTimingCandidate(std::string_view line);

struct Timing {
  int64_t start = 0;
  int64_t end = 0;
  std::string_view settings;  // what follows the end time (coordinates, WebVTT cue settings)
};

// The two times of a timing line, or nothing when either cannot be read.
std::optional<Timing> ParseTimingLine(std::string_view line);

}  // namespace quilldeck
