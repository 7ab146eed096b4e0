// The fifteen positional parameters of an unattended run: the test that decides the mode, and how the
// texts become settings. Pure: no files, no output.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "job/conversion_settings.h"

namespace quilldeck {

inline constexpr size_t kParameterCount = 15;

// The placeholder word of each position, in order ("filename", "fontname", ... "method"). A position
// holding exactly its own word counts as not given.
std::span<const std::string_view, kParameterCount> PlaceholderWords();

// The fifteen texts of an unattended run, kept unchanged for the whole run.
struct CommandLineParameters {
  std::array<std::string, kParameterCount> Texts;

  // Position 1 to 15, as the parameters are numbered.
  const std::string& At(size_t position) const { return Texts.at(position - 1); }
};

// `args` are the arguments after the program's own path. Gives the parameters when positions 1 to 15
// are all present, not empty and not exactly their own placeholder word; later arguments are ignored.
// Anything else means an interactive start.
std::optional<CommandLineParameters> DecideMode(std::span<const std::string> args);

// Positions 1 to 9 and 13 to 15, in the order subtitle, font, placement, language, frame rate, method.
// A number that does not parse throws InputError ("\"x\" is an invalid integer"); the fields applied
// before it stay applied.
void ApplyFirstPortion(const CommandLineParameters& params, ConversionSettings& settings);

// The fifteen texts that give `settings` back through ApplyFirstPortion and ApplySecondPortion: blanks
// in the font name written as "_", lists as their indices, the method as its text.
std::array<std::string, kParameterCount> ParameterTexts(const ConversionSettings& settings);

// Positions 10 to 12: the colour entries. The caller has refilled the colour boxes for the method
// (RefreshColorBoxes) first, so the indices count in the list that method makes active; an index
// outside that list keeps the refill's choice. Throws InputError as ApplyFirstPortion.
void ApplySecondPortion(const CommandLineParameters& params, ConversionSettings& settings);

}  // namespace quilldeck
