/*
 * Works out which files a fontconfig answer depends on and hands them, with an environment key, to
 * a FontMatchCache. WatchedPaths takes files and folders from the current configuration,
 * IncludedPaths parses each configuration file with expat, and IncludeCandidates lists the places
 * an include may be found. A configuration file that cannot be read or parsed, or that names a
 * path relative to the run folder, empties the list, and the cache then keeps nothing.
 * RememberedFonts notes the time of its own creation as the moment before the configuration was
 * loaded.
 */
#include "app/remembered_fonts.h"

#include <dlfcn.h>
#include <expat.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <utility>

#include "job/file_io.h"

namespace quilldeck {
namespace {

// fonts.conf gives a dot, /fonts.conf gives / and /etc/fonts/fonts.conf gives /etc/fonts.
std::string Dirname(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An empty folder leaves the name as it is; adding a slash would turn a relative name into an
// absolute one.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + '/' + name;
}

// An unset variable and an empty one look the same to the callers.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// What the parser's callbacks gather: the text and prefix of each wanted element.
struct ConfigScan {
  ConfigPaths Found;
  // Points into Found of the same object, so the scan must stay in place while the parser runs.
  std::vector<ConfigPath>* Into = nullptr;  // the list of the element being read
  int Depth = 0;                            // > 0 inside a wanted element
  std::string Text;
  std::string Prefix;
};

void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& scan = *static_cast<ConfigScan*>(data);
  // Elements nested in a wanted one only raise the depth, so that their end tags can be told from
  // its own. Their text is still gathered.
  if (scan.Depth > 0) {
    ++scan.Depth;
    return;
  }
  const std::string_view element(name);
  if (element == "include") {
    scan.Into = &scan.Found.Includes;
  } else if (element == "dir") {
    scan.Into = &scan.Found.Dirs;
  } else {
    return;
  }
  scan.Depth = 1;
  scan.Text.clear();
  scan.Prefix.clear();
  // expat passes names and values in turn and ends the array with a null, hence the steps of two.
  for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    if (std::string_view(attribute[0]) == "prefix") scan.Prefix = attribute[1];
  }
}

void EndElement(void* data, const XML_Char*) {
  auto& scan = *static_cast<ConfigScan*>(data);
  // At depth 0 the ending element is not a wanted one. A nested end takes 2 to 1 and returns; only
  // the step from 1 to 0 completes a path.
  if (scan.Depth == 0 || --scan.Depth > 0) return;
  const std::string_view path = Trim(scan.Text);
  if (!path.empty()) scan.Into->push_back({std::string(path), std::move(scan.Prefix)});
}

// expat may deliver the text of one element in several pieces, so each is appended.
void CharacterData(void* data, const XML_Char* text, int length) {
  auto& scan = *static_cast<ConfigScan*>(data);
  if (scan.Depth > 0) scan.Text.append(text, static_cast<size_t>(length));
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct StrListDeleter {
  void operator()(FcStrList* list) const { FcStrListDone(list); }
};
using StrListPtr = std::unique_ptr<FcStrList, StrListDeleter>;

// Takes over the list and frees it on return. The items are copied because they must outlive it; a
// null list adds nothing.
void AddAll(FcStrList* list, std::vector<std::string>& out) {
  StrListPtr owned(list);
  if (!owned) return;
  while (const FcChar8* item = FcStrListNext(owned.get()))
    out.emplace_back(reinterpret_cast<const char*>(item));
}

// The file of the fontconfig library this process runs with; another LD_LIBRARY_PATH may make it
// another.
std::string LibraryFile() {
  Dl_info library{};
  if (dladdr(reinterpret_cast<void*>(&FcFontMatch), &library) == 0 || library.dli_fname == nullptr) return {};
  return library.dli_fname;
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
  // For a null name fontconfig gives its main configuration file, in a string the caller has to
  // free.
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

// The system clock, not a steady one, because the value is compared with file times.
std::int64_t WallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// No value means the text could not be parsed; a valid file that names no paths gives two empty
// lists instead.
std::optional<ConfigPaths> FindConfigPaths(std::string_view config_text) {
  const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return std::nullopt;
  ConfigScan scan;
  XML_SetUserData(parser.get(), &scan);
  XML_SetElementHandler(parser.get(), StartElement, EndElement);
  XML_SetCharacterDataHandler(parser.get(), CharacterData);
  // Configuration files are small; one that does not fit an int is not one fontconfig reads.
  if (config_text.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      XML_Parse(parser.get(), config_text.data(), static_cast<int>(config_text.size()), XML_TRUE) !=
          XML_STATUS_OK) {
    return std::nullopt;
  }
  return std::move(scan.Found);
}

// All places are returned, whether or not a file is there, because a file that appears later in
// one of them can change what is included.
std::vector<std::string> IncludeCandidates(const ConfigPath& include, const std::string& config_file,
                                           const std::string& main_config_dir) {
  const std::string& path = include.Path;
  const std::string home = EnvironmentValue("HOME");
  // With HOME=/home/u and XDG_CONFIG_HOME unset, fontconfig/conf.d becomes
  // /home/u/.config/fontconfig/conf.d. With neither set there is no place to name.
  if (include.Prefix == "xdg") {
    const std::string config_home = EnvironmentValue("XDG_CONFIG_HOME");
    if (!config_home.empty()) return {JoinPath(config_home, path)};
    if (home.empty()) return {};
    return {JoinPath(home + "/.config", path)};
  }
  if (path.starts_with('~')) {
    if (home.empty()) return {};
    return {home + path.substr(1)};
  }
  if (path.starts_with('/')) return {path};
  // A relative name is looked for beside the including file and along fontconfig's search path.
  std::vector<std::string> candidates = {JoinPath(Dirname(config_file), path),
                                         JoinPath(main_config_dir, path)};
  const std::string search = EnvironmentValue("FONTCONFIG_PATH");
  // /a::/b gives candidates in /a and /b; the empty piece between the colons is skipped. For the
  // last piece min turns npos into the size, so start ends one past it and the loop stops.
  for (size_t start = 0; start <= search.size();) {
    const size_t colon = std::min(search.find(':', start), search.size());
    if (colon > start) candidates.push_back(JoinPath(search.substr(start, colon - start), path));
    start = colon + 1;
  }
  return candidates;
}

std::optional<std::vector<std::string>> IncludedPaths(const std::string& config_file,
                                                      const std::string& main_config_dir) {
  std::vector<std::string> paths;
  struct stat st {};
  // A folder has no text to parse, so it counts as naming nothing rather than as unreadable; the
  // caller watches the folder itself.
  if (::stat(config_file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return paths;
  const FileContents file = ReadWholeFile(config_file);
  if (file.error != 0) return std::nullopt;  // its includes are unknown
  const std::optional<ConfigPaths> named = FindConfigPaths(file.text);
  if (!named) return std::nullopt;
  // The prefix cwd depends on the run folder, xdg and relative do not. Otherwise a plain name such
  // as fonts is refused for a dir but accepted for an include, which IncludeCandidates resolves by
  // the including file and the search path.
  const auto relative_to_run_folder = [](const ConfigPath& named, bool relative_means_run_folder) {
    if (named.Prefix == "cwd") return true;
    if (named.Prefix == "xdg" || named.Prefix == "relative") return false;
    return relative_means_run_folder && !named.Path.starts_with('/') && !named.Path.starts_with('~');
  };
  for (const ConfigPath& dir : named->Dirs) {
    if (relative_to_run_folder(dir, true)) return std::nullopt;
  }
  for (const ConfigPath& include : named->Includes) {
    if (relative_to_run_folder(include, false)) return std::nullopt;
    for (std::string& candidate : IncludeCandidates(include, config_file, main_config_dir)) {
      paths.push_back(std::move(candidate));
    }
  }
  return paths;
}

// Only absolute values count: XDG_CACHE_HOME=cache is passed over for HOME. With HOME=/home/u the
// program name gui gives /home/u/.cache/quilldeck/gui.fonts; with neither usable the result is
// empty.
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

// Must be built before fontconfig loads its configuration. Built later, created_ns_ would make a
// change between the two look older than the load.
RememberedFonts::RememberedFonts(std::string path) : cache_(std::move(path)), created_ns_(WallClockNs()) {}

const std::string& RememberedFonts::EnvironmentKey() {
  // A built key is never empty, so emptiness marks the first call. Later changes to the
  // environment do not alter the key.
  if (environment_key_.empty()) {
    environment_key_ = FontEnvironmentKey(std::to_string(FcGetVersion()) + " " + LibraryFile(), environ);
  }
  return environment_key_;
}

std::optional<FontAnswer> RememberedFonts::Find(const FontQuery& query) {
  return cache_.Find(query, EnvironmentKey());
}

// Gathers the watched paths anew at each call, which reads and parses every configuration file
// again; Find does none of this.
void RememberedFonts::Remember(const FontQuery& query, const FontAnswer& answer) {
  cache_.Remember(query, answer, EnvironmentKey(), WatchedPaths(FcConfigGetCurrent()), created_ns_);
}

}  // namespace quilldeck
