// A rendered picture's band as one DVD sub-picture unit: run-length coded top and bottom fields and
// two display control sequences (show at the time stamp, hide after the delay).
#pragma once

#include <cstdint>
#include <vector>

#include "render/line_layers.h"
#include "render/line_picture.h"
#include "vobsub/palette.h"
#include "vobsub/run_coder.h"

namespace quilldeck {

// Every unit spans the full DVD frame width; a row codes its pixels 1..718 plus one more of the last
// run's value, and the end-of-line code fills the last column.
inline constexpr int kSubPictureWidth = simd::kRowPixels;

// Display control commands of a sub-picture unit.
// Shown even while the viewer has subtitles switched off (foreign-language lines within a film); it leads
// the first sequence, before the ordinary start.
inline constexpr uint8_t kCmdForcedStartDisplay = 0x00;
inline constexpr uint8_t kCmdStartDisplay = 0x01;
inline constexpr uint8_t kCmdStopDisplay = 0x02;
inline constexpr uint8_t kCmdSetColor = 0x03;         // 2 bytes: palette entries of values 3, 2 / 1, 0
inline constexpr uint8_t kCmdSetContrast = 0x04;      // 2 bytes: contrast of values 3, 2 / 1, 0
inline constexpr uint8_t kCmdSetDisplayArea = 0x05;   // 6 bytes: x start, x end, y start, y end, 12 bits each
inline constexpr uint8_t kCmdSetFieldOffsets = 0x06;  // 2 x 2 bytes: top field, bottom field
inline constexpr uint8_t kCmdEnd = 0xFF;

// Value 3 -> entry 0, 2 -> entry 1, 1 -> entry 2, 0 -> entry 3 (the palette's blue).
inline constexpr uint8_t kColorSelection[2] = {0x01, 0x23};
// Values 3, 2 and 1 opaque (15), value 0 fully transparent.
inline constexpr uint8_t kContrastSelection[2] = {0xFF, 0xF0};

// The palette entries and the contrasts a unit gives its four pixel values: the operands of its
// set-colour and set-contrast commands, values 3 and 2 in the first byte (high nibble first), 1 and 0 in
// the second.
struct UnitColors {
  uint8_t Color[2];
  uint8_t Contrast[2];
};
inline constexpr UnitColors kFixedUnitColors = {{kColorSelection[0], kColorSelection[1]},
                                                {kContrastSelection[0], kContrastSelection[1]}};

// Ticks of 1024/90000 s, truncated; the low 16 bits are what the unit stores.
uint16_t DisplayDelay(double duration_ms);

// Codes lines as sub-picture units, keeping the buffer its rows are coded into from unit to unit.
class SubPictureEncoder {
 public:
  // The whole unit. Rows of the band outside the picture are never read: they code as background.
  // `unit` is reused (cleared first). A `forced` unit starts with the forced start-display command.
  // `unit_colors` are the palette entries and contrasts its set-colour and set-contrast commands give.
  void Encode(const TLinePicture& picture, const DrawingColors& colors, double duration_ms,
              std::vector<uint8_t>& unit, bool forced = false,
              const UnitColors& unit_colors = kFixedUnitColors);
  // The same unit coded straight from layer masks; the bytes equal those of the picture the layers
  // stand for.
  void Encode(const TLineLayers& layers, const DrawingColors& colors, double duration_ms,
              std::vector<uint8_t>& unit, bool forced = false);

 private:
  std::vector<uint8_t> pixel_data_;
};

}  // namespace quilldeck
