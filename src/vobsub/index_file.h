// The .idx text: the fixed header with frame size, palette and language, then one line per unit.
#pragma once

#include <cstdint>
#include <string>

#include "job/conversion_settings.h"

namespace quilldeck {

// Every line up to and including "# Vob/Cell ID: 1, 1 (PTS: 0)", each ending in CR LF.
std::string IndexHeader(const ConversionSettings& settings);

// "timestamp: hh:mm:ss:mmm, filepos: 000000000" and CR LF.
std::string TimestampLine(double start_ms, int64_t file_position);

}  // namespace quilldeck
