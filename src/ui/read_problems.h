// What a reader left in the loaded lines that the user should hear of.
#pragma once

#include "subtitle/subtitle.h"

namespace quilldeck::ui::main_window {

// Characters that could not be decoded (U+FFFD), and from the exact readers third rows (not drawn) and
// markup kept as text.
struct ReadProblems {
  int Unreadable = 0;
  int ThirdRows = 0;
  int Tags = 0;
};
ReadProblems FindReadProblems(const TSubtitle& subtitle);

}  // namespace quilldeck::ui::main_window
