// The font choices quilldeck-cli remembers between runs. Loading fontconfig's configuration costs more
// than converting a short subtitle file, and a batch file starts the program once per film. An answer
// is kept in a FontMatchCache file with everything it depended on: fontconfig's configuration files,
// every file they include or may include (a missing include created later changes the configuration),
// the font folders and the fontconfig library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/font_match_cache.h"
#include "render/font_match.h"

namespace quilldeck {

// A path a configuration file names, as written (entities decoded, blanks around it dropped), with its
// prefix attribute ("xdg", "relative", "cwd", "default" or empty).
struct ConfigPath {
  std::string Path;
  std::string Prefix;
};

// The paths of a configuration file's <include> and <dir> elements. Nothing when the text is no
// well-formed XML: fontconfig would not read it whole.
struct ConfigPaths {
  std::vector<ConfigPath> Includes;
  std::vector<ConfigPath> Dirs;
};
std::optional<ConfigPaths> FindConfigPaths(std::string_view config_text);

// Where an include of `config_file` may be looked for, given the environment's HOME, XDG_CONFIG_HOME
// and FONTCONFIG_PATH and the folder of the main configuration file. Several candidates when the name
// is relative: all of them are watched.
std::vector<std::string> IncludeCandidates(const ConfigPath& include, const std::string& config_file,
                                           const std::string& main_config_dir);

// Every place the includes of one configuration file may be found; none for a folder of configuration
// files (listed like a file). Nothing at all when the file cannot be read or parsed, or names an include
// or a font folder relative to the folder the program runs in: its answers cannot be remembered.
std::optional<std::vector<std::string>> IncludedPaths(const std::string& config_file,
                                                      const std::string& main_config_dir);

// The file of remembered choices for a program: $XDG_CACHE_HOME/quilldeck/PROGRAM.fonts, or under
// ~/.cache; empty when neither folder is known.
std::string DefaultFontMatchCacheFile(std::string_view program);

// The store MatchFont asks first, over the file at `path`. Made before anything in the process uses
// fontconfig: a configuration file changed after that keeps answers from being stored, since
// fontconfig may have read it before the change.
class RememberedFonts final : public FontAnswerStore {
 public:
  explicit RememberedFonts(std::string path);

  std::optional<FontAnswer> Find(const FontQuery& query) override;
  void Remember(const FontQuery& query, const FontAnswer& answer) override;

 private:
  const std::string& EnvironmentKey();

  FontMatchCache cache_;
  std::string environment_key_;
  std::int64_t created_ns_;
};

}  // namespace quilldeck
