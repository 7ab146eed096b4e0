// Font choices remembered between runs. Loading fontconfig's configuration costs more than converting a
// short subtitle file, and a batch file starts the program once per film. An answer is kept together
// with the state of every file and folder the choice depended on (configuration files, the folders
// they include, font folders, the fontconfig library) and the environment fontconfig reads; it is only
// given again while all of those are unchanged, so that it is always the answer fontconfig would give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilldeck {

// A file or folder as it stood: all zero when it did not exist. The change time moves with every write,
// rename or change of owner, whatever a program sets as the modification time.
struct WatchedFile {
  std::string Path;
  bool Exists = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;

  static WatchedFile Read(const std::string& path);
  bool operator==(const WatchedFile&) const = default;
};

struct FontQuery {
  std::string Family;
  bool Bold = false;
  bool Italic = false;
  std::string Language;
  bool operator==(const FontQuery&) const = default;
};

struct FontAnswer {
  std::string File;
  int FaceIndex = 0;
  std::string Family;
  bool operator==(const FontAnswer&) const = default;
};

// The environment variables fontconfig's answer can depend on (its file and path, the language, the
// home and XDG folders), sorted, with the program's name and `library` (the fontconfig library's
// version and file): one text that must match exactly.
std::string FontEnvironmentKey(std::string_view library, char** environment);

// The paths a configuration file names in one kind of element ("include", "dir"), as written, with
// each one's prefix attribute ("xdg", "relative", "cwd", "default" or empty). Missing includes matter
// as much as present ones: one created later changes the configuration.
struct ConfigPath {
  std::string Path;
  std::string Prefix;
};
std::vector<ConfigPath> FindConfigPaths(std::string_view config_text, std::string_view element);

// Where an include of `config_file` may be looked for, given the environment's HOME, XDG_CONFIG_HOME
// and FONTCONFIG_PATH and the folder of the main configuration file. Several candidates when the name
// is relative: all of them are watched.
std::vector<std::string> IncludeCandidates(const ConfigPath& include, const std::string& config_file,
                                           const std::string& main_config_dir);

// Every place the includes of one configuration file may be found; none for a folder of configuration
// files (listed like a file). Nothing at all when the file cannot be read, or names an include or a
// font folder relative to the folder the program runs in: its answers cannot be remembered.
std::optional<std::vector<std::string>> IncludedPaths(const std::string& config_file,
                                                      const std::string& main_config_dir);

class FontMatchCache {
 public:
  explicit FontMatchCache(std::string path);

  // The remembered answer, if the file holds one for this environment and everything it depended on
  // is unchanged. The file is read and checked once; later calls only look up.
  std::optional<FontAnswer> Find(const FontQuery& query, const std::string& environment_key);

  // Keeps an answer that fontconfig gave, with what it depended on, and writes the file. Nothing is
  // kept when a watched file changed at or after `config_loaded_ns` (the wall time before fontconfig
  // read its configuration, in nanoseconds): the answer may then predate the change. Failures to write
  // are ignored, the next run simply asks fontconfig again. No watched paths: nothing is kept.
  void Remember(const FontQuery& query, const FontAnswer& answer, const std::string& environment_key,
                const std::vector<std::string>& watched_paths, std::int64_t config_loaded_ns);

  // The most answers one file keeps; a new one beyond them starts the list afresh.
  static constexpr size_t kMaxAnswers = 256;

 private:
  struct Entry {
    FontQuery Query;
    FontAnswer Answer;
    WatchedFile FontFile;  // the answer's file as it stood: a font replaced in place is asked for again
  };

  void Load(const std::string& environment_key);
  bool Write() const;

  std::string path_;
  bool loaded_ = false;
  std::string environment_key_;
  std::vector<WatchedFile> watched_;
  std::vector<Entry> entries_;
};

}  // namespace quilldeck
