// The .idx text: the fixed header with frame size, palette and language, then one line per unit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "job/conversion_settings.h"

namespace quilldeck {

// The lines every pair shares, up to the empty line after "langidx: 0".
std::string IndexHeaderCommon(const ConversionSettings& settings);
// The same with a palette of up to sixteen entries that the pictures choose from.
std::string IndexHeaderCommon(const ConversionSettings& settings, std::span<const Color> palette);

// The head of a stream's section ("id: xx, index: n", with "forced subs: ON" for a forced stream); the
// stream's timestamp lines follow it.
std::string StreamSectionHeader(std::string_view language_code, int index, bool forced);

// "timestamp: hh:mm:ss:mmm, filepos: 000000000" and CR LF.
std::string TimestampLine(double start_ms, int64_t file_position);

}  // namespace quilldeck
