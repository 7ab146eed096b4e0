#include "render/font_match.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <string>

#include "job/errors.h"

namespace quilldeck {

namespace {

struct CharsetLanguageEntry {
  int Charset;
  const char* Language;
};

// Windows character-set numbers with the language whose script they stand for.
constexpr CharsetLanguageEntry kCharsetLanguages[] = {
    {128, "ja"},     // SHIFTJIS
    {129, "ko"},     // HANGUL
    {134, "zh-cn"},  // GB2312
    {136, "zh-tw"},  // CHINESEBIG5
    {161, "el"},     // GREEK
    {162, "tr"},     // TURKISH
    {163, "vi"},     // VIETNAMESE
    {177, "he"},     // HEBREW
    {178, "ar"},     // ARABIC
    {186, "lt"},     // BALTIC
    {204, "ru"},     // RUSSIAN
    {222, "th"},     // THAI
    {238, "pl"},     // EASTEUROPE
};

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The command-line program converts several files at once, each thread with its own engine; they share
// fontconfig's one current configuration, which is loaded lazily on first use. Matching is rare (once
// per font change), so one lock costs nothing and keeps that first load single.
std::mutex& MatchMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

const char* CharsetLanguage(int charset) {
  for (const auto& entry : kCharsetLanguages) {
    if (entry.Charset == charset) return entry.Language;
  }
  return "";
}

FontMatch MatchFont(const std::string& family, bool bold, bool italic, int charset) {
  std::lock_guard lock(MatchMutex());
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) throw Error("Out of memory while choosing a font");
  if (!family.empty()) {
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Only outline fonts can be emboldened and slanted, and sized to any em.
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (const char* lang = CharsetLanguage(charset); *lang != '\0') {
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  }
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
    throw Error("No font is installed: the subtitle text cannot be drawn");
  }
  FontMatch found;
  found.File = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.FaceIndex);
  FcChar8* found_family = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &found_family) == FcResultMatch && found_family) {
    found.Family = reinterpret_cast<const char*>(found_family);
  }
  return found;
}

}  // namespace quilldeck
