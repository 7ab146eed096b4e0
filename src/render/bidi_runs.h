// A text row split into directional runs in the order they appear on screen, so that Hebrew and
// Arabic come out right to left while left-to-right rows pass through unchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "job/utf8.h"  // DecodeUtf8, which gives the code points these functions take

namespace quilldeck {

struct BidiRun {
  int Start = 0;   // first code point of the run, in logical order
  int Length = 0;  // code points
  bool RightToLeft = false;
  bool operator==(const BidiRun&) const = default;
};

// The runs of equal embedding level of `text`, left to right as displayed. The paragraph direction
// follows the row's first strong character. Each run is to be shaped in its own direction.
void VisualRuns(const std::vector<uint32_t>& text, std::vector<BidiRun>& runs);

// Whether the first strong character of the UTF-8 row is right to left (Hebrew, Arabic, ...); false for a
// row without a strong character (digits and punctuation only).
bool StartsRightToLeft(std::string_view utf8);

}  // namespace quilldeck
