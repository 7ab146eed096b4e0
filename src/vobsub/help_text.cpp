/*
 * Builds the help text as one string in memory and leaves writing it to the caller. The overload
 * that takes drawing colors turns them into palette entries and passes them to the span overload,
 * which gathers the text line by line in a vector and joins it at the end.
 */
#include "vobsub/help_text.h"

#include <string_view>
#include <vector>

namespace quilldeck {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kColorLineStart = "Then find the Color ";
constexpr std::string_view kColorLineEnd = " Y Cr CB ,doubleclick it, and put the value: ";

}  // namespace

std::string IfoDownloadUrl() {
  // The macro must be defined before this point and convert to a std::string.
  return QUILLDECK_IFO_URL;
}
std::string MuxToolUrl() {
  return QUILLDECK_MUX_URL;
}

std::string HelpText(const DrawingColors& colors, const std::string& idx_name, const std::string& sub_name,
                     const std::string& help_name) {
  return HelpText(PaletteEntries(colors), idx_name, sub_name, help_name);
}

// With no entries the color steps drop out and the rest of the text stays. The result owns its
// characters, so `entries` need only live through the call.
std::string HelpText(std::span<const Color> entries, const std::string& idx_name, const std::string& sub_name,
                     const std::string& help_name) {
  std::vector<std::string> lines = {
      "All Done! Important Note:",
      "Some DVD Devices might want an VTS_01_0.IFO (COLORS.IFO) file in order to get correct colors",
      "Just Download VTS_01_0.IFO (COLORS.IFO) load it on Ifoedit and press VTS_PGCITI and then VTS_PGC1.",
  };
  // A DVD colour table takes Y Cr Cb, whatever the colour method of the index file.
  for (size_t i = 0; i < entries.size(); ++i) {
    // Numbers count from 0 in palette order: the third entry is "Color 2".
    lines.push_back(std::string(kColorLineStart) + std::to_string(i) + std::string(kColorLineEnd) +
                    YCrCbSpaced(entries[i]));
  }
  lines.insert(lines.end(),
               {
                   "Then press save. That's all.",
                   "",
                   "Generated Files:",
                   idx_name,
                   sub_name,
                   help_name,
                   "",
                   "Download IFO File (COLORS.IFO) from here: " + IfoDownloadUrl(),
                   "",
                   "If you want to MUX more vobsubs into one file (multilanguage vobsubs) then use "
                   "Stackweave: " +
                       MuxToolUrl(),
               });
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty entry adds only its separator, which shows as a blank line.
    if (i > 0) text += kLineBreak;
    text += lines[i];
  }
  return text;
}

}  // namespace quilldeck
