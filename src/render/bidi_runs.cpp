#include "render/bidi_runs.h"

#include <fribidi.h>

#include <algorithm>

namespace quilldeck {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// What a lead byte announces: the number of continuation bytes (-1: the byte leads nothing), the
// smallest code point that may use that many (longer forms are invalid) and the lead's own bits.
struct Utf8Lead {
  int Continuations;
  uint32_t Minimum;
  uint32_t Payload;
};

Utf8Lead ClassifyLead(uint8_t b) {
  if (b < 0x80) return {0, 0, b};
  if ((b & 0xE0) == 0xC0) return {1, 0x80, b & 0x1Fu};
  if ((b & 0xF0) == 0xE0) return {2, 0x800, b & 0x0Fu};
  if ((b & 0xF8) == 0xF0) return {3, 0x10000, b & 0x07u};
  return {-1, 0, 0};
}

}  // namespace

void DecodeUtf8(std::string_view utf8, std::vector<uint32_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Lead lead = ClassifyLead(static_cast<uint8_t>(utf8[i]));
    if (lead.Continuations < 0) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    uint32_t cp = lead.Payload;
    bool valid = true;
    for (int k = 1; k <= lead.Continuations; ++k) {
      if (i + k >= utf8.size()) {
        valid = false;
        break;
      }
      const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!valid || cp < lead.Minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(lead.Continuations) + 1;
  }
}

void VisualRuns(const std::vector<uint32_t>& text, std::vector<BidiRun>& runs) {
  runs.clear();
  const int n = static_cast<int>(text.size());
  if (n == 0) return;

  // A row without any right-to-left character is one left-to-right run; no need to ask FriBidi.
  // Kept from row to row, so that the common left-to-right row allocates nothing here.
  thread_local std::vector<FriBidiCharType> types;
  types.resize(static_cast<size_t>(n));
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

  // Runs of equal level in logical order.
  std::vector<FriBidiLevel> run_levels;
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && levels[static_cast<size_t>(j)] == levels[static_cast<size_t>(i)]) ++j;
    const FriBidiLevel level = levels[static_cast<size_t>(i)];
    runs.push_back({i, j - i, (level & 1) != 0});
    run_levels.push_back(level);
    i = j;
  }
  // Reordering of the line: from the highest level down to the lowest odd level, reverse every
  // maximal sequence of runs at that level or above.
  const FriBidiLevel highest = *std::max_element(run_levels.begin(), run_levels.end());
  FriBidiLevel lowest_odd = *std::min_element(run_levels.begin(), run_levels.end());
  if ((lowest_odd & 1) == 0) ++lowest_odd;
  for (int level = highest; level >= lowest_odd; --level) {
    size_t i = 0;
    while (i < runs.size()) {
      if (run_levels[i] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && run_levels[j] >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      std::reverse(run_levels.begin() + static_cast<std::ptrdiff_t>(i),
                   run_levels.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

}  // namespace quilldeck
