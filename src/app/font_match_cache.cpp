/*
 * Keeps font answers in memory and in one text file, and gives one back only while the recorded
 * file states still match the disk. The first Find or Remember runs Load, which takes over the
 * file as a whole or leaves the cache empty. Find compares the environment key and the state of
 * the answer's font file at each call, while the watched files are compared once, in Load.
 * Remember drops answers held under another key or other watched states before adding its own,
 * then has Write replace the file. Load and Write must agree on field order and escaping.
 */
#include "app/font_match_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "job/errors.h"
#include "job/file_io.h"

namespace quilldeck {
namespace {

// Load compares the first line with this text exactly, so a change to it makes existing files
// count as empty. A change to the record layout needs a new text here.
constexpr std::string_view kMagic = "quilldeck font matches 1";
constexpr std::string_view kEnd = "end";
// The file names the user's fonts and holds their locale and home folder: for the user alone.
constexpr unsigned kPrivateFileMode = 0600;
// A remembered file larger than this is not one this program wrote.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
// Some file systems keep times to the second or two; a file changed this close before fontconfig read
// it may carry a time from before the reading although the change came after.
constexpr std::int64_t kTimeSlackNs = std::int64_t{2'000'000'000};

// Fields are separated by tabs and records by line breaks; both, and the backslash, are escaped.
std::string Escape(std::string_view text) {
  // A name made of a, a tab and b is stored as the four characters a, backslash, t, b. Raw tabs
  // and line breaks in the file are therefore separators only, and Load can split before it
  // unescapes.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // The increment steps onto the escaped character and the loop's own increment then passes it.
    // A backslash at the very end has nothing after it, so the text is refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Gives at least one field, even for an empty line, so Load may read fields[0] unchecked. Two
// adjacent tabs give an empty field, which keeps an empty language in its place. The views point
// into the line's text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The whole text must be the number: from_chars reads 12x as 12 and stops at the x, so the
// comparison with the end refuses it. A value beyond the range of T fails through ec.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

std::string StateText(const WatchedFile& file) {
  if (!file.Exists) return "-";
  return std::to_string(file.Device) + ' ' + std::to_string(file.Inode) + ' ' + std::to_string(file.Size) +
         ' ' + std::to_string(file.ModifiedNs) + ' ' + std::to_string(file.ChangedNs);
}

bool ParseState(std::string_view text, WatchedFile& file) {
  if (text == "-") {
    // The numbers keep the zeros of a fresh WatchedFile, which is also what Read gives for a
    // missing path, so the two compare equal.
    file.Exists = false;
    return true;
  }
  std::string_view parts[5];
  for (int i = 0; i < 5; ++i) {
    const size_t space = text.find(' ');
    // The first four parts must be followed by a space and the fifth must not. 1 2 3 4 fails at i
    // = 3 for want of a space, 1 2 3 4 5 6 at i = 4 for having one.
    if ((space == std::string_view::npos) != (i == 4)) return false;
    parts[i] = text.substr(0, space);
    if (i < 4) text.remove_prefix(space + 1);
  }
  file.Exists = true;
  return ParseNumber(parts[0], file.Device) && ParseNumber(parts[1], file.Inode) &&
         ParseNumber(parts[2], file.Size) && ParseNumber(parts[3], file.ModifiedNs) &&
         ParseNumber(parts[4], file.ChangedNs);
}

// Decides which variables enter the key. LC_ALL and FONTCONFIG_PATH match by prefix, but LANG
// matches only as a whole name.
bool KeyVariable(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "HOME",          "LANG",           "LANGUAGE",      "XDG_CONFIG_HOME",
      "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
  };
  static constexpr std::string_view kPrefixes[] = {"LC_", "FC_", "FONTCONFIG"};
  if (std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames)) return true;
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace

WatchedFile WatchedFile::Read(const std::string& path) {
  WatchedFile file;
  file.Path = path;
  struct stat st {};
  // stat follows links, so the state is that of the link's target. Any failure, not just a missing
  // file, leaves Exists false and the numbers zero.
  if (::stat(path.c_str(), &st) != 0) return file;
  file.Exists = true;
  file.Device = static_cast<std::uint64_t>(st.st_dev);
  file.Inode = static_cast<std::uint64_t>(st.st_ino);
  file.Size = static_cast<std::uint64_t>(st.st_size);
  file.ModifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  file.ChangedNs = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  return file;
}

std::string FontEnvironmentKey(std::string_view library, char** environment) {
  std::vector<std::string_view> variables;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string_view::npos && KeyVariable(text.substr(0, equals))) variables.push_back(text);
  }
  // The same variables may stand in another order in the next run; sorting makes both give the
  // same key.
  std::sort(variables.begin(), variables.end());
  // fontconfig's rules may test the program's name, which it takes from the running file.
  char exe[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. On failure
  // the name stays empty.
  const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = length > 0 ? std::string(exe, static_cast<size_t>(length)) : std::string();
  // /usr/bin/quilldeck becomes quilldeck. Without a slash, npos + 1 wraps to 0 and nothing is
  // erased.
  program.erase(0, program.rfind('/') + 1);

  std::string key = "fontconfig=" + std::string(library) + "\nprogram=" + program;
  for (std::string_view variable : variables) {
    key += '\n';
    key += variable;
  }
  return key;
}

FontMatchCache::FontMatchCache(std::string path) : path_(std::move(path)) {}

// Everything is gathered in locals and moved to the members after the last check, so an early
// return leaves no half-filled list behind.
void FontMatchCache::Load(const std::string& environment_key) {
  loaded_ = true;
  const FileContents file = ReadWholeFile(path_, kMaxFileBytes);
  if (file.error != 0) return;
  const std::string& text = file.text;

  std::string key;
  std::vector<WatchedFile> watched;
  std::vector<Entry> entries;
  bool ended = false;
  size_t line_start = 0;
  for (size_t line_number = 0; line_start < text.size(); ++line_number) {
    const size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) return;  // cut short
    const std::string_view line(text.data() + line_start, line_end - line_start);
    line_start = line_end + 1;
    if (ended) return;  // nothing may follow the end
    if (line_number == 0) {
      if (line != kMagic) return;
      continue;
    }
    if (line == kEnd) {
      ended = true;
      continue;
    }
    const std::vector<std::string_view> fields = SplitFields(line);
    // The field count is tested with the record's name, which keeps the indexes below in range. A
    // known name with a wrong count ends in the last branch and refuses the whole file.
    if (fields[0] == "key" && fields.size() == 2) {
      std::optional<std::string> value = Unescape(fields[1]);
      if (!value) return;
      key = std::move(*value);
    } else if (fields[0] == "file" && fields.size() == 3) {
      std::optional<std::string> path = Unescape(fields[1]);
      WatchedFile file;
      if (!path || !ParseState(fields[2], file)) return;
      file.Path = std::move(*path);
      watched.push_back(std::move(file));
    } else if (fields[0] == "match" && fields.size() == 9) {
      Entry entry;
      std::optional<std::string> family = Unescape(fields[1]);
      std::optional<std::string> language = Unescape(fields[4]);
      std::optional<std::string> file = Unescape(fields[5]);
      std::optional<std::string> found_family = Unescape(fields[7]);
      if (!family || !language || !file || !found_family || file->empty() ||
          !ParseFlag(fields[2], entry.Query.Bold) || !ParseFlag(fields[3], entry.Query.Italic) ||
          !ParseNumber(fields[6], entry.Answer.FaceIndex) || !ParseState(fields[8], entry.FontFile)) {
        return;
      }
      entry.Query.Family = std::move(*family);
      entry.Query.Language = std::move(*language);
      entry.Answer.File = std::move(*file);
      entry.Answer.Family = std::move(*found_family);
      // The path is written once per record but is part of WatchedFile's comparison, so without
      // this line Find would see a difference every time.
      entry.FontFile.Path = entry.Answer.File;
      entries.push_back(std::move(entry));
    } else {
      return;
    }
  }
  if (!ended || key != environment_key || watched.empty()) return;
  // The watched files are shared by all entries, so a single changed one discards the whole list.
  for (const WatchedFile& file : watched) {
    if (WatchedFile::Read(file.Path) != file) return;
  }
  environment_key_ = std::move(key);
  watched_ = std::move(watched);
  entries_ = std::move(entries);
}

std::optional<FontAnswer> FontMatchCache::Find(const FontQuery& query, const std::string& environment_key) {
  if (!loaded_) Load(environment_key);
  // environment_key_ is empty until a load or a Remember succeeds, and a key from
  // FontEnvironmentKey is never empty, so an unfilled cache misses here.
  if (environment_key != environment_key_) return std::nullopt;
  for (const Entry& entry : entries_) {
    if (entry.Query != query) continue;
    // The outdated entry stays in the list until Remember puts a new answer and state in its
    // place.
    if (WatchedFile::Read(entry.Answer.File) != entry.FontFile) return std::nullopt;
    return entry.Answer;
  }
  return std::nullopt;
}

void FontMatchCache::Remember(const FontQuery& query, const FontAnswer& answer,
                              const std::string& environment_key,
                              const std::vector<std::string>& watched_paths, std::int64_t config_loaded_ns) {
  // Write replaces the whole file, so answers already in it must be in memory first or they would
  // be lost.
  if (!loaded_) Load(environment_key);
  std::vector<std::string> paths = watched_paths;
  // One sorted form without duplicates lets the comparison with watched_ ignore the order in which
  // the caller gathered the paths.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  // With the configuration loaded at 10 s the limit is 8 s: a file changed at 7.9 s passes, one
  // changed at 8 s does not. The later of the two times counts, because a program can set the
  // modification time back. A missing file has no times and passes.
  const auto changed_since_load = [&](const WatchedFile& file) {
    return file.Exists && std::max(file.ChangedNs, file.ModifiedNs) >= config_loaded_ns - kTimeSlackNs;
  };
  std::vector<WatchedFile> watched;
  watched.reserve(paths.size());
  for (const std::string& path : paths) {
    WatchedFile file = WatchedFile::Read(path);
    if (changed_since_load(file)) return;
    watched.push_back(std::move(file));
  }
  WatchedFile font_file = WatchedFile::Read(answer.File);
  if (watched.empty() || !font_file.Exists || changed_since_load(font_file)) return;

  if (environment_key != environment_key_ || watched != watched_) {
    environment_key_ = environment_key;
    watched_ = std::move(watched);
    entries_.clear();
  }
  auto same =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.Query == query; });
  if (same != entries_.end()) {
    if (same->Answer == answer && same->FontFile == font_file) return;
    same->Answer = answer;
    same->FontFile = std::move(font_file);
  } else {
    // The 257th distinct query empties the list and is then stored alone.
    if (entries_.size() >= kMaxAnswers) entries_.clear();
    entries_.push_back({query, answer, std::move(font_file)});
  }
  // The result is not used: after a failed write the answer still serves this run from memory.
  Write();
}

bool FontMatchCache::Write() const {
  std::string text(kMagic);
  text += "\nkey\t" + Escape(environment_key_) + '\n';
  for (const WatchedFile& file : watched_)
    text += "file\t" + Escape(file.Path) + '\t' + StateText(file) + '\n';
  for (const Entry& entry : entries_) {
    // Nine fields counting the word match, in the order Load reads them by index.
    text += "match\t" + Escape(entry.Query.Family) + '\t' + (entry.Query.Bold ? '1' : '0') + '\t' +
            (entry.Query.Italic ? '1' : '0') + '\t' + Escape(entry.Query.Language) + '\t' +
            Escape(entry.Answer.File) + '\t' + std::to_string(entry.Answer.FaceIndex) + '\t' +
            Escape(entry.Answer.Family) + '\t' + StateText(entry.FontFile) + '\n';
  }
  text += kEnd;
  text += '\n';
  if (text.size() > kMaxFileBytes) return false;

  // Written beside the old file and renamed over it: a reader sees the old list or the new one, never
  // half of one, whoever else writes at the same time.
  std::error_code ec;
  const std::filesystem::path target(path_);
  // The overload with an error code does not throw. ec is not read; the replacement below decides
  // the outcome.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  try {
    ReplaceFileContents(path_, text, kPrivateFileMode);
  } catch (const FileError&) {
    return false;
  }
  return true;
}

}  // namespace quilldeck
