#include "render/bidi_runs.h"

#include <fribidi.h>

#include <algorithm>

namespace quilldeck {

void VisualRuns(const std::vector<uint32_t>& text, std::vector<BidiRun>& runs) {
  runs.clear();
  const int n = static_cast<int>(text.size());
  if (n == 0) return;

  // Printable ASCII and Latin up to U+02FF are left-to-right or neutral, none of them explicit,
  // boundary-neutral or a mark: a row of only those is one left-to-right run, FriBidi need not look.
  const bool plain_latin = std::all_of(text.begin(), text.end(), [](uint32_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD);
  });
  if (plain_latin) {
    runs.push_back({0, n, false});
    return;
  }
  // A row without any right-to-left character is one left-to-right run too.
  std::vector<FriBidiCharType> types(static_cast<size_t>(n));
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()), n, types.data());
  const bool any_rtl = std::any_of(types.begin(), types.end(), [](FriBidiCharType t) {
    return FRIBIDI_IS_RTL(t) || FRIBIDI_IS_EXPLICIT_OR_ISOLATE_OR_BN_OR_NSM(t);
  });
  if (!any_rtl) {
    runs.push_back({0, n, false});
    return;
  }

  std::vector<FriBidiBracketType> brackets(static_cast<size_t>(n));
  fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(text.data()), n, types.data(),
                            brackets.data());
  std::vector<FriBidiLevel> levels(static_cast<size_t>(n));
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) {
    runs.push_back({0, n, false});
    return;
  }

  // FriBidi's own reordering of the line (rules L1 and L2) gives the visual order of the characters;
  // the runs are the stretches of that order at one level, each a stretch of the logical text.
  std::vector<FriBidiStrIndex> map(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) map[static_cast<size_t>(i)] = i;
  if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT & ~FRIBIDI_FLAG_REORDER_NSM, types.data(), n, 0, direction,
                           levels.data(), nullptr, map.data()) == 0) {
    runs.push_back({0, n, false});
    return;
  }
  for (int v = 0; v < n;) {
    const FriBidiLevel level = levels[static_cast<size_t>(map[static_cast<size_t>(v)])];
    const bool rtl = (level & 1) != 0;
    // Within a run the logical index steps by one: up when it reads left to right, down when not.
    const int step = rtl ? -1 : 1;
    int w = v + 1;
    while (w < n && map[static_cast<size_t>(w)] == map[static_cast<size_t>(w - 1)] + step &&
           levels[static_cast<size_t>(map[static_cast<size_t>(w)])] == level) {
      ++w;
    }
    const int first = rtl ? map[static_cast<size_t>(w - 1)] : map[static_cast<size_t>(v)];
    runs.push_back({first, w - v, rtl});
    v = w;
  }
}

bool StartsRightToLeft(std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    switch (fribidi_get_bidi_type(NextCodePoint(utf8, at))) {
      case FRIBIDI_TYPE_LTR:
        return false;
      case FRIBIDI_TYPE_RTL:
      case FRIBIDI_TYPE_AL:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace quilldeck
