// What a loaded subtitle must satisfy before it is drawn and written: times that the index and the
// sub-picture units can hold, and rows that could ever fit a frame.
#pragma once

#include <string>

#include "subtitle/subtitle.h"

namespace quilldeck {

// Index times are hh:mm:ss:mmm with two-digit hours; later starts break common readers.
inline constexpr double kLatestTimeMs = 100.0 * 3600 * 1000;
// A row of more characters than this is beyond any frame at any size: it is refused before shaping.
inline constexpr size_t kMaxRowCharacters = 4000;
// The longest stop delay a unit can store is 65,535 ticks of 1024/90000 s (745,642.7 ms); this is the
// first whole millisecond whose truncated tick count reaches it.
inline constexpr double kMaxDisplayMs = 745643.0;

// "line 12" when the reader knew the file's line, else "subtitle 3" (1-based `index`).
std::string LineName(const TSubtitleLine& line, int index);

// Throws InputError naming the line (`index` is 1-based) when it cannot be converted: a start or end
// that is negative or 100 hours or more, a row longer than kMaxRowCharacters (quoting only its start).
void CheckConvertibleLine(const TSubtitleLine& line, int index);

// CheckConvertibleLine over every line; a subtitle with no lines at all is refused as well.
void CheckConvertible(const TSubtitle& subtitle);

// The display time a unit can hold: `duration_ms` brought into 0..kMaxDisplayMs.
double ClampDisplayMs(double duration_ms);

// Why line `index` (1-based) shows for `shown_ms` and not the `wanted_ms` its times ask for.
std::string ShortenedDisplayNote(const TSubtitleLine& line, int index, double wanted_ms, double shown_ms);

}  // namespace quilldeck
