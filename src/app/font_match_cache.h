// The file of remembered font choices: each answer fontconfig gave, kept with the state of every file
// and folder the choice depended on and the environment fontconfig reads, and given again only while
// all of those are unchanged, so that it is always the answer fontconfig would give. What the files are
// is for the caller to say (app/remembered_fonts.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/font_match.h"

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

// The environment variables fontconfig's answer can depend on (its file and path, the language, the
// home and XDG folders), sorted, with the program's name and `library` (the fontconfig library's
// version and file): one text that must match exactly.
std::string FontEnvironmentKey(std::string_view library, char** environment);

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
