/*
 * Finds a substitute face for a character the selected font lacks, opens it and sizes it to match
 * the selection. FaceFor answers from memory where it can and goes to AskFontconfig only for a
 * character no remembered face covers. SlotFor turns that answer into a slot number, opening the
 * file the first time; Setup and Font both go through Sized, which sets the shared face up again
 * when the size or style differs. Select comes first, since family, style and size are taken from
 * it.
 */
#include "render/font_fallback.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "job/conversion_settings.h"

namespace quilldeck {

namespace {

constexpr size_t kMaxFallbackFaces = 16;
// Glyph cache keys of fallback faces: apart from every id FontFaces gives.
constexpr uint64_t kFallbackFaceIds = uint64_t{1} << 63;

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

std::optional<KnownFace> AskFontconfig(const std::string& family, bool bold, bool italic,
                                       uint32_t code_point) {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  CharSetPtr wanted(FcCharSetCreate());
  FcCharSetAddChar(wanted.get(), code_point);
  // The character set only influences the ranking, so the loop below still checks each candidate
  // for the character.
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // FcTrue trims fonts that add no characters to those ranked before them, which cannot remove the
  // first face holding the character.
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
    // The coverage belongs to the font's pattern, and the sorted set goes away on return;
    // FcCharSetCopy takes the reference that keeps it alive.
    return KnownFace{{reinterpret_cast<const char*>(file), index}, CharSetPtr(FcCharSetCopy(coverage))};
  }
  return std::nullopt;
}

}  // namespace

struct FallbackFinder::Memory {
  // Per style and script: the faces found so far, best first.
  std::map<std::tuple<StyleKey, hb_script_t>, std::vector<KnownFace>> Faces;
  // Characters no installed face holds, per style.
  std::set<std::tuple<StyleKey, uint32_t>> Missing;
};

FallbackFinder::FallbackFinder() : memory_(std::make_unique<Memory>()) {}
// Defined here because destroying the unique_ptr needs the complete Memory type.
FallbackFinder::~FallbackFinder() = default;

std::optional<FallbackFace> FallbackFinder::FaceFor(const std::string& family, bool bold, bool italic,
                                                    uint32_t code_point) {
  StyleKey style{family, bold, italic};
  // U+3042 is Hiragana and U+4E00 is Han, so they fill separate lists even when one face holds
  // both.
  const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), code_point);
  std::vector<KnownFace>& faces = memory_->Faces[{style, script}];
  for (const KnownFace& known : faces) {
    if (FcCharSetHasChar(known.Coverage.get(), code_point)) return known.Face;
  }
  if (memory_->Missing.count({style, code_point}) != 0) return std::nullopt;
  std::optional<KnownFace> found = AskFontconfig(family, bold, italic, code_point);
  if (!found) {
    memory_->Missing.insert({std::move(style), code_point});
    return std::nullopt;
  }
  faces.push_back(std::move(*found));
  return faces.back().Face;
}

FallbackFaces::~FallbackFaces() = default;

// Resizes nothing itself: Sized compares each slot with these copies when it is next used.
void FallbackFaces::Select(const FontSpec& spec, const FaceSetup& selected) {
  spec_ = spec;
  selected_ = selected;
}

int FallbackFaces::SlotFor(uint32_t code_point) {
  const std::optional<FallbackFace> found = finder_.FaceFor(spec_.Name, (spec_.Style & kStyleBold) != 0,
                                                            (spec_.Style & kStyleItalic) != 0, code_point);
  if (!found) return -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    // Different styles and scripts can lead to the same file and index; they share one slot.
    if (slots_[i].Where == *found) return static_cast<int>(i);
  }
  FT_Face face = nullptr;
  // Checked after the search, so faces already open stay usable when the table is full. A full
  // table or a failed open also gives -1.
  if (slots_.size() >= kMaxFallbackFaces ||
      FT_New_Face(library_, found->File.c_str(), found->Index, &face) != 0)
    return -1;
  Slot added;
  added.Where = *found;
  added.Face.reset(face);
  slots_.push_back(std::move(added));
  return static_cast<int>(slots_.size() - 1);
}

// The reference lasts only until SlotFor adds a slot, which may move the vector's elements.
const FaceSetup& FallbackFaces::Setup(int slot) {
  return Sized(slot).Setup;
}

hb_font_t* FallbackFaces::Font(int slot) {
  return Sized(slot).Font.get();
}

// Faces are shared by every selection, so the size is set again whenever the selection's differs.
FallbackFaces::Slot& FallbackFaces::Sized(int slot) {
  // The slot must come from SlotFor and not be -1; there is no range check.
  Slot& s = slots_[static_cast<size_t>(slot)];
  const int style = spec_.Style & (kStyleBold | kStyleItalic);
  if (s.Font && s.Setup.Info.EmPixels == selected_.Info.EmPixels && s.SizedStyle == style) return s;
  FT_Face face = s.Face.get();
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(selected_.Info.EmPixels));
  s.Setup.Face = face;
  // Slots are never removed or reordered, so the id stays unique: slot 3 gives 0x8000000000000003.
  s.Setup.FaceId = kFallbackFaceIds | static_cast<uint64_t>(slot);
  s.Setup.Info.EmPixels = selected_.Info.EmPixels;
  // Judged from the fallback face itself, which may be regular where the selected one is bold.
  s.Setup.Info.SyntheticBold = (style & kStyleBold) != 0 && !FaceIsBold(face);
  s.Setup.Info.SyntheticItalic =
      (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
  s.Setup.Embolden = selected_.Embolden;
  // HarfBuzz takes its scale from the face's size at creation, so the font is made anew after the
  // size is set.
  s.Font.reset(hb_ft_font_create_referenced(face));
  hb_ft_font_set_load_flags(s.Font.get(), kGlyphLoadFlags);
  s.SizedStyle = style;
  return s;
}

}  // namespace quilldeck
