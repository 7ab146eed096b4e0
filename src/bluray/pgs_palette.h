// Colours of a presentation graphics palette: Y, Cr, Cb and alpha per entry, in the matrix of the video
// (BT.709 for 720 and 1080 lines, BT.601 for 576 and 480), and the quantisation of a picture into at most
// 255 entries plus the transparent entry 0xFF.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bluray/bluray_picture.h"
#include "bluray/pgs_format.h"
#include "job/conversion_settings.h"

namespace quilldeck::bluray {

enum class ColorMatrix { kBt601, kBt709 };
ColorMatrix MatrixForHeight(int frame_height);

struct PaletteEntry {
  uint8_t Y = 16;
  uint8_t Cr = 128;
  uint8_t Cb = 128;
  uint8_t Alpha = 0;
  bool operator==(const PaletteEntry&) const = default;
};

// Studio-range Y Cr Cb of a red/green/blue colour.
PaletteEntry EntryOf(Color rgb, uint8_t alpha, ColorMatrix matrix);

// The entries a display set defines: 0..Count-1, and always the transparent 0xFF. Argb keeps the colour
// each entry was made from (0xAARRGGBB, straight alpha) for pictures written as PNG.
struct Palette {
  std::array<PaletteEntry, kPaletteEntries> Entries{};
  std::array<uint32_t, kPaletteEntries> Argb{};
  int Count = 0;
};

// Coverage pictures use one fixed palette per colour set: 15 steps from outline (0) through edge (7) to
// text (14), each in 16 steps of opacity, so the three chosen colours are entries of their own.
inline constexpr int kFillSteps = 15;
inline constexpr int kOpacitySteps = 16;
Palette CoveragePalette(const CoverageColors& colors, ColorMatrix matrix);
// The palette index of a pixel of the given text coverage and opacity (0xFF when it quantises to clear).
uint8_t CoverageIndex(uint8_t fill, uint8_t body);

// The objects of a picture and the one palette they share. RGBA blocks are quantised together: exactly
// when they hold at most 255 colours, else by median cut with the `keep` colours (opaque) left exact.
struct QuantizedPicture {
  Palette Colors;
  std::vector<IndexedObject> Objects;
};
QuantizedPicture Quantize(const PlacedPicture& picture, ColorMatrix matrix);
QuantizedPicture Quantize(const PlacedPicture& picture, ColorMatrix matrix, std::span<const Color> keep);

}  // namespace quilldeck::bluray
