#include "vobsub/index_file.h"

#include <string_view>

#include "subtitle/subtitle.h"
#include "vobsub/palette.h"

namespace quilldeck {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The header up to the frame size line. Readers only check the first line, but the whole text is kept
// word for word, misspellings included, so that index files compare equal with earlier ones.
constexpr std::string_view kHeaderStart[] = {
    "# VobSub index file, v7 (do not modify this line!)",
    "#",
    "# To repair desyncronization, you can insert gaps this way:",
    "# (it usually happens after vob id changes)",
    "#",
    "#\t delay: [sign]hh:mm:ss:ms",
    "#",
    "# Where:",
    "#\t [sign]: +, - (optional)",
    "#\t hh: hours (0 <= hh)",
    "#\t mm/ss: minutes/seconds (0 <= mm/ss <= 59)",
    "#\t ms: milliseconds (0 <= ms <= 999)",
    "#",
    "#\t Note: You can' t position a sub before the previous with a negative value.",
    "#",
    "# You can also modify timestamps or delete a few subs you don' t like.",
    "# Just make sure they stay in increasing order.",
    "",
    "",
    "# Settings",
    "",
    "# Original frame size",
};
constexpr std::string_view kSizePal = "size: 720x576";
constexpr std::string_view kSizeNtsc = "size: 720x480";

// From the frame size line to the palette section.
constexpr std::string_view kHeaderSettings[] = {
    "",
    "# Origin, relative to the upper-left corner, can be overloaded by aligment",
    "org: 0, 0",
    "",
    "# Image scaling (hor,ver), origin is at the upper-left corner or at the alignment coord (x, y)",
    "scale: 100%, 100%",
    "# Alpha blending",
    "alpha: 100%",
    "",
    "# Smoothing for very blocky images (use OLD for no filtering)",
    "smooth: OFF",
    "",
    "# In millisecs",
    "fadein/out: 0, 0",
    "",
    "# Force subtitle placement relative to (org.x, org.y)",
    "",
    "align: OFF at LEFT TOP",
    "",
    "# for correcting non - progressive desync.(in millisecs or hh: mm: ss: ms)",
    "# Note: not effective in DirectVobSub, use \"delay: ...\" instead.",
    "time offset: 0",
    "",
    "# on: displays only forced subtitles, OFF: shows everything",
    "forced subs: OFF",
    "",
    "# The original palette of the DVD",
};

// From the palette section to the language line. The comments name English whatever the language is.
constexpr std::string_view kHeaderLanguage[] = {
    "",
    "# Language index in use",
    "langidx: 0",
    "",
};
constexpr std::string_view kSectionComment = "# English";
constexpr std::string_view kIdPrefix = "id: ";
constexpr std::string_view kIdIndex = ", index: ";
// Inside a stream's section it marks that stream's units as forced ones.
constexpr std::string_view kForcedOn = "forced subs: ON";

constexpr std::string_view kHeaderEnd[] = {
    "# Decomment next line to activate alternative name in DirectVobSub / Windows Media Player 6.x",
    "# alt: English",
    "# Vob/Cell ID: 1, 1 (PTS: 0)",
};

constexpr int kFilePositionDigits = 9;

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += kLineEnd;
}

template <size_t N>
void AppendLines(std::string& out, const std::string_view (&lines)[N]) {
  for (std::string_view line : lines) AppendLine(out, line);
}

// At least nine lower-case hexadecimal digits; a position beyond 2^36 keeps all of its digits.
std::string FilePositionHex(int64_t position) {
  static constexpr char kDigits[] = "0123456789abcdef";
  auto value = static_cast<uint64_t>(position);
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (digits.size() < kFilePositionDigits) digits.insert(0, kFilePositionDigits - digits.size(), '0');
  return digits;
}

// The common lines around the given palette section.
std::string HeaderWithPalette(const ConversionSettings& settings, const std::vector<std::string>& palette) {
  std::string out;
  AppendLines(out, kHeaderStart);
  // The same test as the renderer's frame height, so the size always matches the pictures.
  AppendLine(out, settings.IsPal() ? kSizePal : kSizeNtsc);
  AppendLines(out, kHeaderSettings);
  for (const std::string& line : palette) AppendLine(out, line);
  AppendLines(out, kHeaderLanguage);
  return out;
}

}  // namespace

std::string IndexHeaderCommon(const ConversionSettings& settings) {
  return HeaderWithPalette(settings, PaletteSection(settings.Method, DrawingColorsOf(settings)));
}

std::string IndexHeaderCommon(const ConversionSettings& settings, std::span<const Color> palette) {
  return HeaderWithPalette(settings, PaletteSection(settings.Method, palette));
}

std::string StreamSectionHeader(std::string_view language_code, int index, bool forced) {
  std::string out;
  AppendLine(out, kSectionComment);
  AppendLine(out, std::string(kIdPrefix) + std::string(language_code) + std::string(kIdIndex) +
                      std::to_string(index));
  if (forced) AppendLine(out, kForcedOn);
  AppendLines(out, kHeaderEnd);
  return out;
}

std::string TimestampLine(double start_ms, int64_t file_position) {
  std::string line =
      "timestamp: " + TSubtitle::MsToTimestamp(start_ms) + ", filepos: " + FilePositionHex(file_position);
  line += kLineEnd;
  return line;
}

}  // namespace quilldeck
