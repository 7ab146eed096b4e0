// A text row split into directional runs in the order they appear on screen, so that Hebrew and
// Arabic come out right to left while left-to-right rows pass through unchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quilldeck {

// UTF-8 to code points; every byte that starts no valid sequence becomes U+FFFD.
void DecodeUtf8(std::string_view utf8, std::vector<uint32_t>& out);

struct BidiRun {
  int Start = 0;   // first code point of the run, in logical order
  int Length = 0;  // code points
  bool RightToLeft = false;
};

// The runs of equal embedding level of `text`, left to right as displayed. The paragraph direction
// follows the row's first strong character. Each run is to be shaped in its own direction.
void VisualRuns(const std::vector<uint32_t>& text, std::vector<BidiRun>& runs);

}  // namespace quilldeck
