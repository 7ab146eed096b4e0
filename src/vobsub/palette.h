// The four palette entries, the two colour forms and the palette section of the index file.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "job/conversion_settings.h"

namespace quilldeck {

// The three drawing colours of a run.
struct DrawingColors {
  Color Text = 0;
  Color Outline = 0;
  Color Antialias = 0;
};
DrawingColors DrawingColorsOf(const ConversionSettings& settings);

std::string RgbHex(Color c);       // "RRGGBB", upper case
std::string YCrCbHex(Color c);     // "YYCRCB"
std::string YCrCbSpaced(Color c);  // "YY CR CB"

// Palette entries 0..3: antialias, outline, text, pure blue.
std::array<Color, 4> PaletteEntries(const DrawingColors& colors);

// The lines after "# The original palette of the DVD" for the method (none for kMethodNone).
std::vector<std::string> PaletteSection(int method, const DrawingColors& colors);
// The same for a file whose pictures choose their four colours among up to sixteen `entries`.
std::vector<std::string> PaletteSection(int method, std::span<const Color> entries);

// The palette file's name ending: NAME.idx, NAME.sub, NAME.palette.yuv.
inline constexpr const char* kPaletteFileEnding = ".palette.yuv";

// The sixteen palette entries for dvdauthor's -p: six hex digits of Y Cr Cb a line, entries 0..3 as the
// help file lists them, the unused ones black.
std::string PaletteFileText(const DrawingColors& colors);
std::string PaletteFileText(std::span<const Color> entries);

}  // namespace quilldeck
