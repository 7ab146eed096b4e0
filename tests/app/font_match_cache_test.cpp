// Font choices remembered between runs: given again only while nothing they depend on has changed.
#include "app/font_match_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/remembered_fonts.h"
#include "render/font_match.h"
#include "render/text_engine.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

// Checks that a font answer kept on disk comes back only while it still holds. Remember writes
// through one FontMatchCache, and Find is asked on another built over the same file, which stands
// for a later run. The key, the watched paths, the chosen font and the load time passed in decide
// whether an answer is kept or given. Further tests cover where those inputs come from: the paths
// named in a configuration, the places an include may be, and the environment key. The last test
// runs the whole path through MatchFont and TextEngine with a RememberedFonts store. Times are
// wall-clock nanoseconds, so they can be compared with file times.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A load that happened long after the fixture's files were written, so that they count as settled.
const std::int64_t kLoadedLater = NowNs() + std::int64_t{3600} * 1'000'000'000;

void WriteText(const fs::path& path, const std::string& text) {
  // Rewrites an existing file in place, and the temporary stream is closed at the end of the
  // statement, so the next line already sees the new bytes. The parent folder must exist.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, with no error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A configuration folder with two files, a font file, a font folder and an include that does not exist.
class FontMatchCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the folders of tests running side by side apart.
    dir_ = fs::temp_directory_path() / ("quilldeck_fontcache_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same name left, which would otherwise include its cache
    // file.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "conf.d");
    fs::create_directories(dir_ / "fonts");
    WriteText(dir_ / "conf.d" / "10-a.conf",
              "<fontconfig><alias><family>Arial</family></alias></fontconfig>");
    WriteText(dir_ / "conf.d" / "20-b.conf", "<fontconfig/>");
    WriteText(dir_ / "fonts" / "face.ttf", "font bytes");
    // Every change the tests make comes a clear step after the files' own times, as in real use.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // Removes the cache file along with the fixture, so SetUp after it begins with nothing
  // remembered.
  void TearDown() override { fs::remove_all(dir_); }

  // The folders are listed beside their files so that an added file is noticed, and user.conf is
  // listed although absent so that its creation is. The chosen font is not listed itself, only its
  // folder: rewriting it in place has to be noticed through the answer.
  std::vector<std::string> Watched() const {
    return {(dir_ / "conf.d").string(), (dir_ / "conf.d" / "10-a.conf").string(),
            (dir_ / "conf.d" / "20-b.conf").string(), (dir_ / "fonts").string(),
            (dir_ / "user.conf").string()};
  }
  // The file holds plain text, not a font. That is enough for the cache, and it is what the engine
  // test needs for an answer that cannot be loaded.
  FontAnswer Answer() const { return {(dir_ / "fonts" / "face.ttf").string(), 0, "Face Sans"}; }
  // SetUp does not create the "cache" folder, so Remember has to. The folder is outside the
  // watched ones, so writing the cache does not spoil its own answers.
  std::string CacheFile() const { return (dir_ / "cache" / "test.fonts").string(); }

  fs::path dir_;
};

TEST_F(FontMatchCacheTest, AnswersComeBackInALaterRunForTheSameQuestionOnly) {
  // Tabs and line breaks separate fields and records in the file, so a family name holding them,
  // or a backslash, must be escaped to survive. The empty name and the non-ASCII one must come
  // back too.
  const std::vector<FontQuery> queries = {
      {"Arial", false, false, ""},
      {"Arial", true, false, ""},
      {"Arial", false, true, "el"},
      {"", false, false, ""},
      {"Tab\tNew\nLine\\Back\rslash", true, true, "zh-tw"},
      {"Δέλτα Sans", false, false, "el"},
  };
  {
    // This cache lives only in the inner block: it is gone before the next one is made, so the
    // answers below can only come from the file.
    FontMatchCache cache(CacheFile());
    for (size_t i = 0; i < queries.size(); ++i) {
      FontAnswer answer = Answer();
      // Each question gets its own face index and family, so an answer handed to the wrong
      // question shows.
      answer.FaceIndex = static_cast<int>(i);
      answer.Family = queries[i].Family + " found";
      cache.Remember(queries[i], answer, "key", Watched(), kLoadedLater);
    }
  }
  FontMatchCache later(CacheFile());
  for (size_t i = 0; i < queries.size(); ++i) {
    const std::optional<FontAnswer> found = later.Find(queries[i], "key");
    ASSERT_TRUE(found.has_value()) << i;
    EXPECT_EQ(found->File, Answer().File);
    EXPECT_EQ(found->FaceIndex, static_cast<int>(i));
    EXPECT_EQ(found->Family, queries[i].Family + " found");
  }
  // Both flags were remembered singly, never together, and plain Arial only with an empty last
  // field: a near match must not be taken for the question.
  EXPECT_FALSE(later.Find({"Arial", true, true, ""}, "key"));
  EXPECT_FALSE(later.Find({"Arial", false, false, "el"}, "key"));
  EXPECT_FALSE(FontMatchCache(CacheFile()).Find(queries[0], "another environment"));
}

TEST_F(FontMatchCacheTest, AnyChangeToWhatTheAnswerDependsOnForgetsIt) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"a configuration file edited to the same size",
       [](const fs::path& d) {
         // Arimo and Arial have five letters each, so the file size stays the same and cannot give
         // the change away.
         WriteText(d / "conf.d" / "10-a.conf",
                   "<fontconfig><alias><family>Arimo</family></alias></fontconfig>");
       }},
      {"a configuration file edited with its old time put back",
       [](const fs::path& d) {
         const auto p = d / "conf.d" / "20-b.conf";
         const auto time = fs::last_write_time(p);
         // Both texts are 13 bytes, and the next line restores the modification time. What still
         // differs is the content and the inode's change time, which last_write_time cannot put
         // back.
         WriteText(p, "<fontconfig >");
         fs::last_write_time(p, time);
       }},
      {"a file added to the configuration folder",
       [](const fs::path& d) { WriteText(d / "conf.d" / "99-new.conf", "<fontconfig/>"); }},
      {"a configuration file removed", [](const fs::path& d) { fs::remove(d / "conf.d" / "20-b.conf"); }},
      {"a missing include created", [](const fs::path& d) { WriteText(d / "user.conf", "<fontconfig/>"); }},
      {"a font added to a font folder", [](const fs::path& d) { WriteText(d / "fonts" / "new.ttf", "x"); }},
      {"the chosen font replaced in place",
       [](const fs::path& d) { WriteText(d / "fonts" / "face.ttf", "other face"); }},
      {"the chosen font removed", [](const fs::path& d) { fs::remove(d / "fonts" / "face.ttf"); }},
  };
  const FontQuery query{"Arial", false, false, ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an untouched fixture and no cache file, so the fixture is rebuilt by hand;
    // the framework's own calls still surround the whole test.
    TearDown();
    SetUp();
    FontMatchCache(CacheFile()).Remember(query, Answer(), "key", Watched(), kLoadedLater);
    // Without this check the case would also pass if Remember had kept nothing at all.
    ASSERT_TRUE(FontMatchCache(CacheFile()).Find(query, "key")) << "kept before the change";
    c.change(dir_);
    EXPECT_FALSE(FontMatchCache(CacheFile()).Find(query, "key"));
  }
}

TEST_F(FontMatchCacheTest, NothingIsKeptWhenAFileChangedWhileFontconfigRead) {
  // fontconfig started reading just now, after the fixture's files were written: an answer may predate
  // them. The installed font and configuration file are long settled.
  const FontQuery query{"Arial", false, false, ""};
  // Only the path is taken from the real match, to get a font file that was there long before the
  // test. The family is made up, as nothing here compares it.
  const FontAnswer installed{MatchFont("Arial", false, false, 1).File, 0, "Installed"};
  const std::vector<std::string> settled = {"/etc/fonts/fonts.conf"};
  struct Case {
    const char* what;
    FontAnswer answer;
    std::vector<std::string> watched;
  };
  // Each case has just one fresh part: the watched files beside an installed font, then the font
  // beside a settled configuration. Either must be enough to refuse.
  const Case cases[] = {
      {"a configuration file", installed, Watched()},
      {"the chosen font", Answer(), settled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's files are at least 30 ms older than this load time and still count as too
    // fresh; the other tests pass a time an hour ahead to get past this.
    FontMatchCache(CacheFile()).Remember(query, c.answer, "key", c.watched, NowNs());
    EXPECT_FALSE(fs::exists(CacheFile()));
  }
  // The counterpart with the same kind of load time but no fresh part, showing that freshness
  // caused the refusals. It has to come last, since it creates the file whose absence the loop
  // checks.
  FontMatchCache(CacheFile()).Remember(query, installed, "key", settled, NowNs());
  EXPECT_TRUE(FontMatchCache(CacheFile()).Find(query, "key")) << "all settled: kept";
}

TEST_F(FontMatchCacheTest, ADamagedFileIsIgnoredAndReplaced) {
  const FontQuery query{"Arial", false, false, ""};
  FontMatchCache(CacheFile()).Remember(query, Answer(), "key", Watched(), kLoadedLater);
  const std::string good = ReadText(CacheFile());
  ASSERT_TRUE(FontMatchCache(CacheFile()).Find(query, "key"));

  // Changes the first occurrence only. If the text is not found the test fails, so a change of
  // format cannot quietly turn a damaged case into the good file.
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The binary case passes its length, 16, because its first byte is a zero that would otherwise
  // end the string at once.
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 5)},
      {"cut before its end line", good.substr(0, good.rfind("end"))},
      {"another format", replace("quilldeck font matches 1", "quilldeck font matches 9")},
      {"a bad escape", replace("Face Sans", "Face\\q Sans")},
      {"a field missing", replace("\tFace Sans", "")},
      {"a face index that is no number", replace("\t0\tFace Sans", "\tx\tFace Sans")},
      {"an unknown record", replace("end\n", "extra\tline\nend\n")},
      {"lines after the end", good + "match\tArial\n"},
      {"binary noise", std::string("\0\xff\x01quilldeck\n\n\t\t", 16)},
  };
  for (const auto& [what, text] : damaged) {
    SCOPED_TRACE(what);
    WriteText(CacheFile(), text);
    // Built after the damage is written, so it has to cope with the bad text both when asked and
    // when it writes again.
    FontMatchCache cache(CacheFile());
    EXPECT_FALSE(cache.Find(query, "key"));
    cache.Remember(query, Answer(), "key", Watched(), kLoadedLater);
    // Equal to the byte: no damaged text is carried over, and the same question, answer, key and
    // unchanged files give the same file again.
    EXPECT_EQ(ReadText(CacheFile()), good);
  }
}

TEST(FontConfigIncludes, FoundAsFontconfigReadsThem) {
  const std::string config = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <!-- <include>commented/out.conf</include> -->
  <include ignore_missing="yes" prefix="xdg">fontconfig/conf.d</include>
  <include ignore_missing='yes' prefix = 'relative' >
     local.conf
  </include>
  <include>~/.fonts.conf</include>
  <include/>
  <includes>not/an/include</includes>
  <include prefixes="xdg">/etc/fonts/abs.conf</include>
  <include>/etc/fonts/&lt;odd&amp;name&gt;.conf</include>
  <match><test name="family"><string>include</string></test></match>
</fontconfig>)";
  // A failed parse becomes an empty list, so the count below fails cleanly instead of an empty
  // optional being read.
  const std::vector<ConfigPath> found = FindConfigPaths(config).value_or(ConfigPaths{}).Includes;
  // Left out are the commented include, the empty one, the longer tag name "includes" and the word
  // "include" as plain text.
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].Path, "fontconfig/conf.d");
  EXPECT_EQ(found[0].Prefix, "xdg");
  // The path loses the line breaks and spaces around it, and the prefix is read despite single
  // quotes and spaces around the equals sign.
  EXPECT_EQ(found[1].Path, "local.conf");
  EXPECT_EQ(found[1].Prefix, "relative");
  EXPECT_EQ(found[2].Path, "~/.fonts.conf");
  EXPECT_EQ(found[2].Prefix, "");
  EXPECT_EQ(found[3].Path, "/etc/fonts/abs.conf");
  // The attribute there is "prefixes", which must not pass for "prefix".
  EXPECT_EQ(found[3].Prefix, "");
  // Entities are decoded: &lt;odd&amp;name&gt; becomes <odd&name>.
  EXPECT_EQ(found[4].Path, "/etc/fonts/<odd&name>.conf");
  // A file fontconfig cannot read whole leaves its includes unknown.
  EXPECT_FALSE(FindConfigPaths("<fontconfig><include>never closed"));
  // The include is complete, but a second root element makes the document malformed, so even what
  // was found is not given.
  EXPECT_FALSE(FindConfigPaths("<fontconfig><include>a</include></fontconfig><junk/>"));
  const std::vector<ConfigPath> dirs =
      FindConfigPaths("<fontconfig><dir prefix=\"xdg\">fonts</dir><dirs>x</dirs></fontconfig>")
          .value_or(ConfigPaths{})
          .Dirs;
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Path, "fonts");
  EXPECT_EQ(dirs[0].Prefix, "xdg");
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  // The old value is copied before the change, as the pointer from getenv may not outlive it. A
  // null value unsets the variable.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // Goes backwards so that, for a name set twice, the value saved first is the last one written.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // In order of the Set calls; nullopt means the variable did not exist, which differs from an
  // empty value.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FontConfigIncludes, EveryPlaceAnIncludeMayBeIsWatched) {
  struct Case {
    ConfigPath include;
    const char* xdg_config_home;
    const char* fontconfig_path;
    std::vector<std::string> expected;
  };
  // A null variable is unset. Without XDG_CONFIG_HOME the xdg prefix falls back to .config under
  // HOME, and an absolute path ignores its prefix. A relative local.conf is looked for beside the
  // including file and in /etc/fonts, then in each folder of FONTCONFIG_PATH, so "/p1:/p2" adds
  // two places.
  const Case cases[] = {
      {{"fontconfig/fonts.conf", "xdg"}, nullptr, nullptr, {"/home/u/.config/fontconfig/fonts.conf"}},
      {{"fontconfig/fonts.conf", "xdg"}, "/xdg", nullptr, {"/xdg/fontconfig/fonts.conf"}},
      {{"~/.fonts.conf", ""}, nullptr, nullptr, {"/home/u/.fonts.conf"}},
      {{"/opt/fonts.conf", "relative"}, nullptr, nullptr, {"/opt/fonts.conf"}},
      {{"local.conf", "relative"},
       nullptr,
       nullptr,
       {"/etc/fonts/conf.d/local.conf", "/etc/fonts/local.conf"}},
      {{"local.conf", ""},
       nullptr,
       "/p1:/p2",
       {"/etc/fonts/conf.d/local.conf", "/etc/fonts/local.conf", "/p1/local.conf", "/p2/local.conf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include.Path + " " + c.include.Prefix);
    // Made anew for each case, so one case's variables are restored before the next sets its own.
    ScopedEnvironment env;
    env.Set("HOME", "/home/u");
    env.Set("XDG_CONFIG_HOME", c.xdg_config_home);
    env.Set("FONTCONFIG_PATH", c.fontconfig_path);
    EXPECT_EQ(IncludeCandidates(c.include, "/etc/fonts/conf.d/51-local.conf", "/etc/fonts"), c.expected);
  }
}

// A configuration that names a file or font folder relative to the folder the program runs in gives
// answers that depend on where it runs: they are not remembered.
TEST_F(FontMatchCacheTest, ConfigurationsRelativeToTheRunFolderAreNotRemembered) {
  // The flag says whether a list of paths is expected. A bare include passes since it is sought in
  // known folders, while a bare dir, or one with the prefix "default", depends on the run folder.
  const std::pair<const char*, bool> cases[] = {
      {"<include>local.conf</include><dir>/usr/share/fonts</dir>", true},
      {"<include prefix=\"xdg\">fontconfig/fonts.conf</include><dir prefix=\"xdg\">fonts</dir>", true},
      {"<dir prefix=\"relative\">fonts</dir><dir>~/.fonts</dir>", true},
      {"<include prefix=\"cwd\">local.conf</include>", false},
      {"<dir prefix=\"cwd\">fonts</dir>", false},
      {"<dir>fonts</dir>", false},
      {"<dir prefix=\"default\">fonts</dir>", false},
  };
  for (const auto& [config, remembered] : cases) {
    SCOPED_TRACE(config);
    WriteText(dir_ / "fonts.conf", std::string("<fontconfig>") + config + "</fontconfig>");
    EXPECT_EQ(IncludedPaths((dir_ / "fonts.conf").string(), "/etc/fonts").has_value(), remembered);
  }
  // A folder of configuration files includes nothing itself; a file that cannot be read or parsed may.
  WriteText(dir_ / "broken.conf", "<fontconfig><include>local.conf</include>");
  // Only the closing root tag is missing, yet the include before it is not reported.
  EXPECT_FALSE(IncludedPaths((dir_ / "broken.conf").string(), "/etc/fonts").has_value());
  // An empty list, unlike nullopt, still allows the answer to be remembered.
  EXPECT_EQ(IncludedPaths((dir_ / "conf.d").string(), "/etc/fonts"), std::vector<std::string>{});
  fs::permissions(dir_ / "fonts.conf", fs::perms::none);
  if (!std::ifstream(dir_ / "fonts.conf")) {  // root reads it anyway
    EXPECT_FALSE(IncludedPaths((dir_ / "fonts.conf").string(), "/etc/fonts").has_value());
  }
  EXPECT_FALSE(IncludedPaths((dir_ / "missing.conf").string(), "/etc/fonts").has_value());
}

TEST(FontEnvironment, KeyHoldsWhatFontconfigReadsAndNothingElse) {
  char lang[] = "LANG=el_GR.UTF-8";
  char home[] = "HOME=/home/u";
  char lc[] = "LC_CTYPE=C";
  char file[] = "FONTCONFIG_FILE=/x/fonts.conf";
  char xdg[] = "XDG_CONFIG_HOME=/x";
  char session[] = "XDG_SESSION_ID=7";
  char path[] = "PATH=/bin";
  char preload[] = "LD_PRELOAD=/usr/libexec/valgrind/vgpreload_core-amd64-linux.so";
  // Laid out like the process's own environment: writable strings, ended by a null pointer.
  char* environment[] = {session, path, preload, lang, home, lc, file, xdg, nullptr};
  const std::string key = FontEnvironmentKey("21401", environment);
  // The leading line break ties each name to the start of a line, so a longer name with the same
  // ending cannot match.
  for (const char* wanted : {"fontconfig=21401\n", "\nLANG=el_GR.UTF-8", "\nHOME=/home/u", "\nLC_CTYPE=C",
                             "\nFONTCONFIG_FILE=/x/fonts.conf", "\nXDG_CONFIG_HOME=/x"}) {
    EXPECT_NE(key.find(wanted), std::string::npos) << wanted;
  }
  EXPECT_EQ(key.find("PATH="), std::string::npos);
  EXPECT_EQ(key.find("XDG_SESSION_ID"), std::string::npos);
  EXPECT_EQ(key.find("LD_PRELOAD"), std::string::npos) << "a run under valgrind finds the same answers";
  // The same variables in another order give the same key.
  char* reordered[] = {xdg, file, lc, home, lang, nullptr};
  // This list also lacks the session, path and preload entries, so equal keys show that those
  // leave no trace.
  EXPECT_EQ(FontEnvironmentKey("21401", reordered), key);
}

// The environment key a file was written for.
std::string RememberedKey(const std::string& file) {
  // The file must have a key line. The text searched for is five characters long, so adding 5
  // lands on the first character of the key.
  const size_t start = file.find("\nkey\t") + 5;
  std::string key = file.substr(start, file.find('\n', start) - start);
  // The key is several lines stored as one, with each break written as a backslash and an n.
  // Undoing that gives the key in the form Remember takes.
  for (size_t at = key.find("\\n"); at != std::string::npos; at = key.find("\\n", at))
    key.replace(at, 2, "\n");
  return key;
}

// Through the engine: an answer comes back in a later run, and a remembered file that cannot be read
// as a font sends the engine back to fontconfig.
TEST_F(FontMatchCacheTest, TheEngineUsesRememberedAnswersAndRecoversFromBadOnes) {
  // A destructor, so the store is also removed when an ASSERT leaves the test early; otherwise
  // later tests would go on using it.
  struct Disable {
    ~Disable() { SetFontAnswerStore(nullptr); }
  } disable;
  SetFontAnswerStore(std::make_unique<RememberedFonts>(CacheFile()));
  const FontMatch first = MatchFont("Arial", false, false, 1);
  EXPECT_FALSE(first.Remembered);
  // A new store over the same file holds nothing from the first, so the next answer has to come
  // from disk.
  SetFontAnswerStore(std::make_unique<RememberedFonts>(CacheFile()));  // a later run
  const FontMatch again = MatchFont("Arial", false, false, 1);
  EXPECT_TRUE(again.Remembered);
  EXPECT_EQ(again.File, first.File);
  EXPECT_EQ(again.Family, first.Family);

  // A valid record whose file is no font.
  const std::string key = RememberedKey(ReadText(CacheFile()));
  // Takes the place of the engine's own answer, which works only with the same question and the
  // same key: under another key MatchFont would not find it.
  FontMatchCache(CacheFile()).Remember({"Arial", false, false, ""}, Answer(), key, Watched(), kLoadedLater);
  SetFontAnswerStore(std::make_unique<RememberedFonts>(CacheFile()));
  // Shows that the planted answer is really in use. MatchFont hands it out without noticing that
  // the file is no font; that comes out when SelectFont loads it.
  ASSERT_TRUE(MatchFont("Arial", false, false, 1).Remembered);
  TextEngine engine;
  engine.SelectFont("Arial", 20, 0, 1);
  EXPECT_EQ(engine.Face().Family, first.Family);
  SetFontAnswerStore(std::make_unique<RememberedFonts>(CacheFile()));
  // A fresh store once more: the bad record must be gone from the file too, not just passed over
  // by the engine that met it.
  const FontMatch mended = MatchFont("Arial", false, false, 1);
  EXPECT_EQ(mended.File, first.File);
}

}  // namespace
}  // namespace quilldeck
