#include "render/font_fallback.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace quilldeck {

namespace {

struct CharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using CharSetPtr = std::unique_ptr<FcCharSet, CharSetDeleter>;
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

struct KnownFace {
  FallbackFace Face;
  CharSetPtr Coverage;  // the characters the face holds (our own reference)
};

// Family, bold, italic.
using StyleKey = std::tuple<std::string, bool, bool>;

struct FallbackMemory {
  // Per style and script: the faces found so far, best first.
  std::map<std::tuple<StyleKey, hb_script_t>, std::vector<KnownFace>> Faces;
  // Characters no installed face holds, per style.
  std::set<std::tuple<StyleKey, uint32_t>> Missing;
};

std::optional<KnownFace> AskFontconfig(const std::string& family, bool bold, bool italic,
                                       uint32_t code_point) {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  CharSetPtr wanted(FcCharSetCreate());
  FcCharSetAddChar(wanted.get(), code_point);
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
      FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
  if (!sorted) return std::nullopt;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcCharSet* coverage = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &coverage) != FcResultMatch ||
        !FcCharSetHasChar(coverage, code_point) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return KnownFace{{reinterpret_cast<const char*>(file), index}, CharSetPtr(FcCharSetCopy(coverage))};
  }
  return std::nullopt;
}

}  // namespace

std::optional<FallbackFace> FallbackFaceFor(const std::string& family, bool bold, bool italic,
                                            uint32_t code_point) {
  thread_local FallbackMemory memory;
  StyleKey style{family, bold, italic};
  const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), code_point);
  std::vector<KnownFace>& faces = memory.Faces[{style, script}];
  for (const KnownFace& known : faces) {
    if (FcCharSetHasChar(known.Coverage.get(), code_point)) return known.Face;
  }
  if (memory.Missing.count({style, code_point}) != 0) return std::nullopt;
  std::optional<KnownFace> found = AskFontconfig(family, bold, italic, code_point);
  if (!found) {
    memory.Missing.insert({std::move(style), code_point});
    return std::nullopt;
  }
  faces.push_back(std::move(*found));
  return faces.back().Face;
}

}  // namespace quilldeck
