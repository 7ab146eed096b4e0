#include "vobsub/palette.h"

#include <algorithm>
#include <cmath>

namespace quilldeck {
namespace {

// The palette line always lists sixteen entries; only the first four carry a colour.
constexpr int kPaletteLength = 16;
constexpr std::string_view kUnusedEntry = "000000";
constexpr std::string_view kEntrySeparator = ", ";
constexpr std::string_view kCustomColorsComment = "# Custom colors(transp idxs and the four colors)";
constexpr std::string_view kCustomColorsOff =
    "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000";
// "tridx: 1000" marks the first listed colour, the blue background, as transparent.
constexpr std::string_view kCustomColorsOnPrefix = "custom colors: ON, tridx: 1000, colors: ";

void AppendHexByte(std::string& out, int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
}

struct YCrCb {
  int Y, Cr, Cb;
};

// The coefficients are the program's own, not BT.601. Outputs are compared byte for byte with earlier
// ones, so precision, the order of the sums and the truncation are part of the format.
YCrCb ToYCrCb(Color c) {
  const double r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  // 0.5 x component + 128 in single precision; exact for 0..255, kept for the record.
  const float half_red = 0.5f * static_cast<float>(RedOf(c)) + 128.0f;
  const float half_blue = 0.5f * static_cast<float>(BlueOf(c)) + 128.0f;
  const double y = 0.11398 * b + (0.5869 * g + 0.3 * r);
  const double cr = static_cast<double>(half_red) - 0.41868 * g - 0.0813 * b;
  const double cb = static_cast<double>(half_blue) - 0.16883 * r - 0.33121 * g;
  // Every colour lands in 0..255 already; the clamp only keeps the two-digit fields safe.
  const auto to_byte = [](double v) { return std::clamp(static_cast<int>(std::trunc(v)), 0, 255); };
  return {to_byte(y), to_byte(cr), to_byte(cb)};
}

std::string PaletteLine(std::span<const Color> entries, std::string (*form)(Color)) {
  std::string line = "palette: ";
  for (int i = 0; i < kPaletteLength; ++i) {
    if (i > 0) line += kEntrySeparator;
    line += i < static_cast<int>(entries.size()) ? form(entries[static_cast<size_t>(i)])
                                                 : std::string(kUnusedEntry);
  }
  return line;
}

}  // namespace

DrawingColors DrawingColorsOf(const ConversionSettings& settings) {
  return {settings.ColorText.Selected(), settings.ColorOutline.Selected(),
          settings.ColorAntialias.Selected()};
}

std::string RgbHex(Color c) {
  std::string out;
  AppendHexByte(out, RedOf(c));
  AppendHexByte(out, GreenOf(c));
  AppendHexByte(out, BlueOf(c));
  return out;
}

std::string YCrCbHex(Color c) {
  const YCrCb v = ToYCrCb(c);
  std::string out;
  AppendHexByte(out, v.Y);
  AppendHexByte(out, v.Cr);
  AppendHexByte(out, v.Cb);
  return out;
}

std::string YCrCbSpaced(Color c) {
  const YCrCb v = ToYCrCb(c);
  std::string out;
  AppendHexByte(out, v.Y);
  out += ' ';
  AppendHexByte(out, v.Cr);
  out += ' ';
  AppendHexByte(out, v.Cb);
  return out;
}

std::array<Color, 4> PaletteEntries(const DrawingColors& colors) {
  return {colors.Antialias, colors.Outline, colors.Text, kKeyBlue};
}

std::vector<std::string> PaletteSection(int method, const DrawingColors& colors) {
  // The methods are tested in this order; the first that holds decides.
  if (method == kMethodPc || method == kMethodPcDvdSafe) {
    return {PaletteLine(PaletteEntries(colors), RgbHex), "", std::string(kCustomColorsComment),
            std::string(kCustomColorsOff)};
  }
  if (method == kMethodDvd) {
    return {PaletteLine(PaletteEntries(colors), YCrCbHex), "", std::string(kCustomColorsComment),
            std::string(kCustomColorsOff)};
  }
  if (method == kMethodPcDvd) {
    // The custom colours go by pixel value 0..3, the reverse of the palette's entry order.
    const auto entries = PaletteEntries(colors);
    std::string custom(kCustomColorsOnPrefix);
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
      custom += RgbHex(entries[static_cast<size_t>(i)]);
      if (i > 0) custom += kEntrySeparator;
    }
    return {PaletteLine(entries, YCrCbHex), "", std::string(kCustomColorsComment), custom};
  }
  return {};
}

std::vector<std::string> PaletteSection(int method, std::span<const Color> entries) {
  if (method == kMethodNone) return {};
  // RGB for players; Y Cr Cb for a DVD. Each picture chooses its own four of the sixteen, so there are
  // no custom colours for the whole file.
  const bool rgb = method == kMethodPc || method == kMethodPcDvdSafe;
  return {PaletteLine(entries, rgb ? RgbHex : YCrCbHex), "", std::string(kCustomColorsComment),
          std::string(kCustomColorsOff)};
}

std::string PaletteFileText(const DrawingColors& colors) {
  return PaletteFileText(PaletteEntries(colors));
}

std::string PaletteFileText(std::span<const Color> used) {
  std::string text;
  for (size_t i = 0; i < kPaletteLength; ++i) {
    text += YCrCbHex(i < used.size() ? used[i] : Color{0});
    text += '\n';
  }
  return text;
}

}  // namespace quilldeck
