// Forced subtitles: units a player shows even while the viewer has subtitles switched off (the lines in
// a foreign language within a film, for instance).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quilldeck {

// The forced start-display command; in a unit's first control sequence before the ordinary start.
inline constexpr uint8_t kCmdForcedStartDisplay = 0x00;

// Inserts the forced start-display command at the head of the unit's first control sequence and moves
// the offsets that point past it. The unit stays of even length. `unit` is a complete unit as the
// encoder makes it (two control sequences, the last pointing to itself).
void MarkUnitForced(std::vector<uint8_t>& unit);

// True when the unit's first control sequence holds the forced start-display command.
bool IsUnitForced(std::span<const uint8_t> unit);

}  // namespace quilldeck
