// A rendered picture's band as one DVD sub-picture unit: run-length coded top and bottom fields and
// two display control sequences (show at the time stamp, hide after the delay).
#pragma once

#include <cstdint>
#include <vector>

#include "render/line_picture.h"
#include "vobsub/palette.h"

namespace quilldeck {

// 2-bit pixel values of a unit and the palette entry each shows.
enum PixelValue : uint8_t {
  kPixelBackground = 0,  // palette entry 3, transparent
  kPixelText = 1,        // entry 2
  kPixelOutline = 2,     // entry 1
  kPixelAntialias = 3,   // entry 0
};

// Exact red/green/blue equality; the text colour wins over the outline, the outline over the antialias,
// and pure blue over everything.
uint8_t PixelValueOf(uint8_t red, uint8_t green, uint8_t blue, const DrawingColors& colors);

// Ticks of 1024/90000 s, truncated; the low 16 bits are what the unit stores.
uint16_t DisplayDelay(double duration_ms);

// The coded bytes of one picture row (719 coded pixels, pad nibble, end-of-line code).
std::vector<uint8_t> EncodeRow(const TLinePicture& picture, int y, const DrawingColors& colors);

// The whole unit. Rows of the band outside the picture are never read: they code as background.
// `unit` is reused (cleared first).
void EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors, double duration_ms,
                      std::vector<uint8_t>& unit);
std::vector<uint8_t> EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors,
                                      double duration_ms);

}  // namespace quilldeck
