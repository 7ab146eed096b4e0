#include "render/font_match.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "job/errors.h"
#include "render/font_match_cache.h"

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

struct StrListDeleter {
  void operator()(FcStrList* list) const { FcStrListDone(list); }
};
using StrListPtr = std::unique_ptr<FcStrList, StrListDeleter>;

// The command-line program converts several files at once, each thread with its own engine; they share
// fontconfig's one current configuration, which is loaded lazily on first use, and the remembered
// answers. Matching is rare (once per font change), so one lock costs nothing and keeps that first load
// single.
struct MatchState {
  std::mutex Mutex;
  std::unique_ptr<FontMatchCache> Cache;
  std::string EnvironmentKey;
  std::int64_t EnabledNs = 0;
};

MatchState& State() {
  static MatchState state;
  return state;
}

// The file of the fontconfig library this process runs with; another LD_LIBRARY_PATH may make it
// another.
std::string LibraryFile() {
  Dl_info library{};
  if (dladdr(reinterpret_cast<void*>(&FcFontMatch), &library) == 0 || library.dli_fname == nullptr) return {};
  return library.dli_fname;
}

const std::string& EnvironmentKey(MatchState& state) {
  if (state.EnvironmentKey.empty()) {
    state.EnvironmentKey = FontEnvironmentKey(std::to_string(FcGetVersion()) + " " + LibraryFile(), environ);
  }
  return state.EnvironmentKey;
}

std::int64_t WallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void AddAll(FcStrList* list, std::vector<std::string>& out) {
  StrListPtr owned(list);
  if (!owned) return;
  while (const FcChar8* item = FcStrListNext(owned.get()))
    out.emplace_back(reinterpret_cast<const char*>(item));
}

// Everything fontconfig's answers depend on, as files: its configuration files, the folders it read
// them from, every file they include (present or not), the font folders, and the library itself.
// Empty when the answers cannot be remembered.
std::vector<std::string> WatchedPaths(FcConfig* config) {
  std::vector<std::string> paths;
  std::vector<std::string> config_files;
  AddAll(FcConfigGetConfigFiles(config), config_files);
  AddAll(FcConfigGetConfigDirs(config), paths);
  AddAll(FcConfigGetFontDirs(config), paths);

  std::string main_config_dir;
  if (FcChar8* main = FcConfigGetFilename(config, nullptr)) {
    const std::string main_file(reinterpret_cast<const char*>(main));
    FcStrFree(main);
    paths.push_back(main_file);
    main_config_dir = main_file.substr(0, main_file.rfind('/'));
  }
  for (const std::string& file : config_files) {
    paths.push_back(file);
    std::optional<std::vector<std::string>> included = IncludedPaths(file, main_config_dir);
    if (!included) return {};  // the answers depend on where the program runs
    for (std::string& path : *included) paths.push_back(std::move(path));
  }
  if (std::string library = LibraryFile(); !library.empty()) paths.push_back(std::move(library));
  return paths;
}

}  // namespace

void SetFontMatchCacheFile(std::string path) {
  MatchState& state = State();
  std::lock_guard lock(state.Mutex);
  state.Cache = path.empty() ? nullptr : std::make_unique<FontMatchCache>(std::move(path));
  state.EnvironmentKey.clear();
  state.EnabledNs = WallClockNs();
}

std::string DefaultFontMatchCacheFile(std::string_view program) {
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (cache_home != nullptr && cache_home[0] == '/') {
    base = cache_home;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return {};
  }
  return base + "/quilldeck/" + std::string(program) + ".fonts";
}

const char* CharsetLanguage(int charset) {
  for (const auto& entry : kCharsetLanguages) {
    if (entry.Charset == charset) return entry.Language;
  }
  return "";
}

FontMatch MatchFont(const std::string& family, bool bold, bool italic, int charset, FontMatchSource source) {
  MatchState& state = State();
  std::lock_guard lock(state.Mutex);
  const FontQuery query{family, bold, italic, CharsetLanguage(charset)};
  // The remembered answers only save time: whatever goes wrong with them, fontconfig answers.
  if (state.Cache && source == FontMatchSource::kAny) {
    try {
      if (std::optional<FontAnswer> answer = state.Cache->Find(query, EnvironmentKey(state))) {
        FontMatch found;
        found.File = std::move(answer->File);
        found.FaceIndex = answer->FaceIndex;
        found.Family = std::move(answer->Family);
        found.Remembered = true;
        return found;
      }
    } catch (const std::exception&) {
    }
  }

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
  if (state.Cache) {
    try {
      state.Cache->Remember(query, {found.File, found.FaceIndex, found.Family}, EnvironmentKey(state),
                            WatchedPaths(FcConfigGetCurrent()), state.EnabledNs);
    } catch (const std::exception&) {
    }
  }
  return found;
}

}  // namespace quilldeck
