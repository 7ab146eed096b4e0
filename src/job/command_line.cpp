/*
 * Converts between the fifteen positional texts of an unattended run and ConversionSettings, in
 * both directions. DecideMode checks the arguments and gives the parameter record.
 * ApplyFirstPortion sets the method among other fields; the caller then refills the colour boxes
 * for it, and ApplySecondPortion chooses the colours in those lists. ParameterTexts goes the other
 * way, using the same Position numbers.
 */
#include "job/command_line.h"

#include <algorithm>

#include "job/decimal_numbers.h"

namespace quilldeck {
namespace {

// The order must match Position, since DecideMode compares each argument with the word at its own
// index.
constexpr std::array<std::string_view, kParameterCount> kPlaceholders = {
    "filename", "fontname",      "fontcharset",  "fontstyle", "fontsize", "align", "offset", "offsetor",
    "outline",  "colorantalias", "coloroutline", "colortext", "lang",     "fps",   "method"};

// Positions of the parameters, numbered from 1.
enum Position : size_t {
  kFileName = 1,
  kFontName,
  kFontCharset,
  kFontStyle,
  kFontSize,
  kAlign,
  kOffset,
  kOffsetOr,
  kOutline,
  kColorAntialias,
  kColorOutline,
  kColorText,
  kLanguage,
  kFps,
  kMethod,
};

int Number(const CommandLineParameters& params, Position position) {
  return ParseInt32(params.At(position));
}

}  // namespace

std::span<const std::string_view, kParameterCount> PlaceholderWords() {
  return kPlaceholders;
}

std::optional<CommandLineParameters> DecideMode(std::span<const std::string> args) {
  // This also keeps args[i] in range in the loop below.
  if (args.size() < kParameterCount) return std::nullopt;
  CommandLineParameters params;
  for (size_t i = 0; i < kParameterCount; ++i) {
    // A placeholder counts only in its own position: "align" given as the font name is accepted.
    if (args[i].empty() || args[i] == kPlaceholders[i]) return std::nullopt;
    params.Texts[i] = args[i];
  }
  return params;
}

void ApplyFirstPortion(const CommandLineParameters& params, ConversionSettings& settings) {
  settings.SubtitleFileName = params.At(kFileName);
  // A batch line cannot carry a blank inside a word, so font names travel with "_" for each blank.
  settings.FontName = params.At(kFontName);
  std::replace(settings.FontName.begin(), settings.FontName.end(), '_', ' ');

  settings.SetFontCharset(Number(params, kFontCharset));
  settings.FontStyle = Number(params, kFontStyle);
  settings.FontSize = Number(params, kFontSize);

  // The Select functions ignore an index outside their list, so the earlier choice stays, while
  // the Set functions clamp: an offset of 600 becomes 520.
  settings.SelectAlign(Number(params, kAlign));
  settings.SetOffset(Number(params, kOffset));
  settings.SetOffsetOr(Number(params, kOffsetOr));
  settings.SelectOutlineWidth(Number(params, kOutline));

  settings.SelectLanguage(Number(params, kLanguage));
  settings.SelectFps(Number(params, kFps));

  // The method has to be set before the caller refills the colour boxes, because it decides which
  // list they hold.
  settings.SetMethodFromText(params.At(kMethod), /*any_other_is_safe=*/true);
}

std::array<std::string, kParameterCount> ParameterTexts(const ConversionSettings& s) {
  std::array<std::string, kParameterCount> texts;
  // Positions count from 1 and the array from 0. A list without a choice is written as -1, which
  // the Select functions read back as no entry.
  const auto set = [&texts](Position position, std::string text) { texts[position - 1] = std::move(text); };
  set(kFileName, s.SubtitleFileName);
  std::string font = s.FontName;
  // Blanks separate the parameters; the unattended run turns every "_" back into a blank.
  std::replace(font.begin(), font.end(), ' ', '_');
  set(kFontName, std::move(font));
  set(kFontCharset, IntToText(s.FontCharset));
  set(kFontStyle, IntToText(s.FontStyle));
  set(kFontSize, IntToText(s.FontSize));
  set(kAlign, IntToText(s.Align));
  set(kOffset, IntToText(s.Offset));
  set(kOffsetOr, IntToText(s.OffsetOr));
  set(kOutline, IntToText(s.OutlineWidth));
  set(kColorAntialias, IntToText(s.ColorAntialias.ItemIndex));
  set(kColorOutline, IntToText(s.ColorOutline.ItemIndex));
  set(kColorText, IntToText(s.ColorText.ItemIndex));
  set(kLanguage, IntToText(s.Language));
  set(kFps, IntToText(s.Fps));
  set(kMethod, s.MethodText());
  return texts;
}

void ApplySecondPortion(const CommandLineParameters& params, ConversionSettings& settings) {
  // Each index is checked against the list its box holds now: 9 is valid among the 15 standard
  // colours but ignored among the 7 safe ones.
  settings.SelectColorAntialias(Number(params, kColorAntialias));
  settings.SelectColorOutline(Number(params, kColorOutline));
  settings.SelectColorText(Number(params, kColorText));
}

}  // namespace quilldeck
