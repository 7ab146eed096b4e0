// A face for a character the chosen font cannot draw: the best that fontconfig offers for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quilldeck {

struct FallbackFace {
  std::string File;
  int Index = 0;

  bool operator==(const FallbackFace&) const = default;
};

// The first face in fontconfig's ranking (FcFontSort) for `family` in the style asked that holds
// `code_point`; none when no installed face does. Answers are remembered per family, style and script
// (one face usually serves a whole script), and per character where no face has it, so that a row of
// such characters does not ask fontconfig again. One memory per thread.
std::optional<FallbackFace> FallbackFaceFor(const std::string& family, bool bold, bool italic,
                                            uint32_t code_point);

}  // namespace quilldeck
