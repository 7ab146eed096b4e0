/*
 * Checks how conversion settings become lines of a shell script and how those lines reach the file
 * the user picks. The first tests compare the text of single lines, in the short form of fifteen
 * words and in the longer convert form; one then runs a written script through the shell with a
 * small script in the program's place. The rest cover appending to a file and the batch button,
 * where one writer lives through several clicks because it remembers the chosen file between them.
 * Expected lines spell out the default settings, so changing a default means changing them too.
 */
#include "job/batch_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "job/errors.h"
#include "temp_dir.h"

namespace quilldeck {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Gives each case fresh settings to change, so that nothing carries over from the case before.
ConversionSettings Defaults(std::string subtitle) {
  ConversionSettings s;
  s.ResetToDefaults();
  s.SubtitleFileName = std::move(subtitle);
  return s;
}

TEST(BatchLine, HoldsTheFifteenParametersEachQuoted) {
  struct Case {
    const char* name;
    std::function<void(ConversionSettings&)> change;
    std::string subtitle;
    std::string program_dir;
    std::string expected;
  };
  // The program's folder may come with or without its last slash; either way one slash stands
  // before the program's name. Within single quotes the shell has no escape, so a quote in a name
  // closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  const Case cases[] = {
      {"defaults", [](auto&) {}, "/films/my film.srt", "/opt/quilldeck/bin/",
       "'/opt/quilldeck/bin/quilldeck-cli' '/films/my film.srt' 'Arial' '1' '0' '20' '0' '30' '-4' '1' '1' "
       "'0' '2' '41' '2' '2'\n"},
      {"directory without its separator, a quote in the name", [](auto&) {}, "/films/it's.srt",
       "/opt/quilldeck/bin",
       "'/opt/quilldeck/bin/quilldeck-cli' '/films/it'\\''s.srt' 'Arial' '1' '0' '20' '0' '30' '-4' '1' '1' "
       "'0' '2' '41' '2' '2'\n"},
      {"blanks in the font, no entries, safe method",
       [](ConversionSettings& s) {
         // In the short form blanks in the font name turn into underscores. A list with no entry
         // selected is written as -1, and the safe method changes the last word from 2 to 3.
         s.FontName = "Times New Roman";
         s.SelectFps(-1);
         s.SelectLanguage(-1);
         s.SelectColorText(-1);
         s.Method = kMethodPcDvdSafe;
       },
       "/films/my film.srt", "/usr/bin",
       "'/usr/bin/quilldeck-cli' '/films/my film.srt' 'Times_New_Roman' '1' '0' '20' '0' '30' '-4' '1' '1' "
       "'0' '-1' '-1' '-1' '3'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Defaults(c.subtitle);
    c.change(s);
    EXPECT_EQ(BatchLine(s, c.program_dir), c.expected);
  }
}

// A job using an option the fifteen parameters cannot carry becomes `convert` with the same settings.
TEST(BatchLine, OptionsBeyondTheFifteenMakeAConvertLine) {
  struct Case {
    const char* name;
    std::function<void(ConversionSettings&)> change;
    // Expected text from the first option on; the loop puts the program, "convert" and the
    // subtitle before it and the line end after it.
    std::string options;  // after the program and "convert" and the subtitle
  };
  // The first two pieces end in a blank and the colours do not, so options added after the colours
  // begin with one. Bold and italic come between the first two pieces, which is why the case using
  // them writes its beginning out.
  const std::string same = "'--font' 'Arial' '--size' '20' '--charset' '1' '--fps' '25.000' '--lang' 'el' ";
  const std::string placed = "'--align' 'center' '--offset' '30' '--overlap' '-4' '--outline' '3' ";
  const std::string colors =
      "'--method' 'both' '--text-color' '2' '--outline-color' '0' '--antialias-color' '1'";
  // In the convert form tolerant reading and wrapping go unmentioned when on; it is their absence
  // that is written, as --design-reader and --no-wrap. The first case has both on and so adds
  // nothing to the common options.
  const Case cases[] = {
      {"reading and wrapping", [](ConversionSettings& s) { s.TolerantReader = s.WrapRows = true; },
       same + placed + colors},
      {"an encoding, no wrapping",
       [](ConversionSettings& s) {
         s.TolerantReader = true;
         s.Encoding = "windows-1251";
       },
       same + placed + colors + " '--encoding' 'windows-1251' '--no-wrap'"},
      {"DVD options with the exact reader, bold italic font, safe colours",
       [](ConversionSettings& s) {
         // The font name keeps its blank here, unlike in the short form.
         s.Forced = s.Anamorphic = s.PaletteFile = true;
         s.FontStyle = kStyleBold | kStyleItalic;
         s.FontName = "DejaVu Sans";
         s.Method = kMethodPcDvdSafe;
         s.RefreshColorBoxes();
         s.SelectColorText(4);
       },
       "'--font' 'DejaVu Sans' '--size' '20' '--charset' '1' '--fps' '25.000' '--lang' 'el' '--bold' "
       "'--italic' " +
           placed +
           "'--method' 'safe' '--text-color' '4' '--outline-color' '0' '--antialias-color' '1' "
           "'--design-reader' '--no-wrap' '--forced' '--aspect' '16:9' '--palette-file'"},
      {"a Blu-ray stream alone", [](ConversionSettings& s) { s.OutputFormat = kOutputSup; },
       same + placed + colors + " '--design-reader' '--no-wrap' '--format' 'sup' '--resolution' '1080'"},
      {"BDN XML at 720 lines with wrapping",
       [](ConversionSettings& s) {
         // The frame size is written along with the format: 720 as set here, 1080 in the case
         // above, which leaves it at its default.
         s.OutputFormat = kOutputBdn;
         s.Resolution = 720;
         s.WrapRows = true;
       },
       same + placed + colors + " '--design-reader' '--format' 'bdn' '--resolution' '720'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Defaults("/films/a b.srt");
    c.change(s);
    EXPECT_EQ(BatchLine(s, "/usr/bin"),
              "'/usr/bin/quilldeck-cli' 'convert' '/films/a b.srt' " + c.options + "\n");
  }
}

// Only a dot in the last part of the path counts as an ending: /tmp/my.jobs/run still gets .sh,
// while jobs.txt keeps what was typed.
TEST(BatchFileNameWithEnding, AddsTheScriptEndingOnlyWhereNoneIsGiven) {
  struct Case {
    std::string typed, named;
  } cases[] = {{"/tmp/jobs", "/tmp/jobs.sh"},
               {"/tmp/jobs.sh", "/tmp/jobs.sh"},
               {"/tmp/jobs.txt", "/tmp/jobs.txt"},
               {"/tmp/my.jobs/run", "/tmp/my.jobs/run.sh"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(BatchFileNameWithEnding(c.typed), c.named) << c.typed;
}

// The line a user gets is run by /bin/sh: whatever the path and the font hold, the program must
// receive exactly its fifteen parameters and the shell must run nothing else.
TEST(BatchLine, PosixScriptHandsTheWordsOverUntouched) {
  TempDir dir;
  // Takes the program's place and writes each argument it receives on a line of its own to
  // args.txt in its own folder.
  WriteBytes(dir / "quilldeck-cli", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/args.txt\"\n");
  std::filesystem::permissions(dir / "quilldeck-cli", std::filesystem::perms::owner_all);

  // If the quoting let any of this through, one of the touch commands would run and leave a file
  // behind.
  const std::string subtitle = dir / "it's \"my\" $(touch pwned) `touch pwned2` \\ film;.srt";
  auto s = Defaults(subtitle);
  s.FontName = "Bit's \"Sans\" Pro";
  s.SelectFps(-1);

  BatchWriter writer;
  // Both checks have to be marked as passed, or the click would be refused before it writes
  // anything.
  JobFlags flags{.CommandLineMode = false, .SubtitleReady = true, .WidthCheckPassed = true};
  SilentFeedback feedback;
  writer.ButtonBatchClick(
      s, flags, feedback, [&] { return dir / "jobs.sh"; }, dir.path().string());

  // A created script runs directly: it has its interpreter line and its owner may execute it.
  const std::string command = "cd '" + dir.path().string() + "' && ./jobs.sh";
  // The cd also decides where a stray touch would leave its file: in the folder that the last two
  // checks look at.
  ASSERT_EQ(std::system(command.c_str()), 0);

  const std::vector<std::string> expected = {
      subtitle, "Bit's_\"Sans\"_Pro", "1", "0", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "-1", "2"};
  std::string received;
  for (const auto& word : expected) received += word + "\n";
  EXPECT_EQ(ReadBytes(dir / "args.txt"), received);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
}

TEST(AppendBatchLine, CreatesOrAppendsAfterTheLastByte) {
  struct Case {
    const char* name;
    // No value means the file does not exist beforehand, which is the one case that gains the
    // interpreter line and the execute bit.
    std::optional<std::string> before;
    std::string after;
    bool executable;
  };
  const Case cases[] = {
      {"new shell script", std::nullopt, "#!/bin/sh\nLINE\n", true},
      {"existing file", "first\n", "first\nLINE\n", false},
      {"last line without its end is joined", "first", "firstLINE\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "jobs";
    if (c.before) WriteBytes(path, *c.before);
    AppendBatchLine(path, "LINE\n");
    EXPECT_EQ(ReadBytes(path), c.after);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Looks at the owner's execute bit alone.
    EXPECT_EQ((st.st_mode & S_IXUSR) != 0, c.executable);
  }
}

// Records what the writer says and how often it asks for the file.
struct BatchClicks {
  TempDir dir;
  struct Recorder : UserFeedback {
    std::vector<std::string> messages;
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  } feedback;
  // Answers to the file question, used in order. One question too many makes at() throw, which
  // fails the test.
  std::vector<std::string> answers;
  int asked = 0;
  BatchWriter writer;
  ConversionSettings settings = Defaults("/films/a.srt");

  void Click(bool ready = true, bool width_ok = true) {
    JobFlags flags{.CommandLineMode = false, .SubtitleReady = ready, .WidthCheckPassed = width_ok};
    // The program folder is only text in these tests, since none of them runs the script.
    writer.ButtonBatchClick(
        settings, flags, feedback, [&] { return answers.at(asked++); }, "/opt/q/");
  }
};

// The missing subtitle is reported ahead of the failed width check when both apply, and a refusal
// comes before the file question.
TEST(BatchWriter, RefusesWithoutACheckedSubtitle) {
  struct Case {
    bool ready, width_ok;
    const char* message;
  } cases[] = {{false, false, "Load a Srt/Sub/Txt"},
               {false, true, "Load a Srt/Sub/Txt"},
               {true, false, "Please use smaller fonts."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    BatchClicks clicks;
    clicks.Click(c.ready, c.width_ok);
    EXPECT_EQ(clicks.feedback.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(clicks.asked, 0);
  }
}

TEST(BatchWriter, TwoJobsGoToTheFileChosenOnce) {
  BatchClicks clicks;
  const std::string path = clicks.dir / "jobs.sh";
  // One answer for two clicks: the second has to reuse the remembered file. Its line differs in
  // the fifth word alone, 20 becoming 30, and the interpreter line is not repeated.
  clicks.answers = {path};
  clicks.Click();
  clicks.settings.FontSize = 30;
  clicks.Click();
  EXPECT_EQ(clicks.asked, 1);
  EXPECT_EQ(ReadBytes(path),
            "#!/bin/sh\n"
            "'/opt/q/quilldeck-cli' '/films/a.srt' 'Arial' '1' '0' '20' '0' '30' '-4' '1' '1' '0' '2' '41' "
            "'2' '2'\n"
            "'/opt/q/quilldeck-cli' '/films/a.srt' 'Arial' '1' '0' '30' '0' '30' '-4' '1' '1' '0' '2' '41' "
            "'2' '2'\n");
  const std::string added = "Job added to Batch file: " + path;
  EXPECT_EQ(clicks.feedback.messages, (std::vector<std::string>{added, added}));
}

// A script runs from anywhere: a subtitle loaded by a relative name is written with its absolute path.
TEST(BatchWriter, ARelativeSubtitleIsWrittenFromTheRoot) {
  BatchClicks clicks;
  // The path is also tidied: from a working folder /w it becomes /w/a.srt, without the detour
  // through films.
  clicks.settings.SubtitleFileName = "films/../a.srt";
  clicks.answers = {clicks.dir / "jobs.sh"};
  clicks.Click();
  const std::string absolute = (std::filesystem::current_path() / "a.srt").string();
  // The blank and quote in front and the font behind make the search match the whole word, not
  // just part of a longer path.
  EXPECT_NE(ReadBytes(clicks.dir / "jobs.sh").find(" '" + absolute + "' 'Arial' "), std::string::npos);
}

TEST(BatchWriter, ACancelledChoiceWritesNothingAndAsksAgain) {
  BatchClicks clicks;
  const std::string path = clicks.dir / "jobs.sh";
  // The first answer stands for a cancelled dialog. It must not be remembered as the choice, so
  // the second click asks again.
  clicks.answers = {"", path};
  clicks.Click();
  EXPECT_TRUE(clicks.feedback.messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(clicks.dir.path()));
  clicks.Click();
  EXPECT_EQ(clicks.asked, 2);
  EXPECT_EQ(clicks.feedback.messages, std::vector<std::string>{"Job added to Batch file: " + path});
}

TEST(BatchWriter, AWriteErrorKeepsTheChosenFile) {
  BatchClicks clicks;
  // The folder does not exist yet, so the file cannot be created in it.
  const std::string path = clicks.dir / "missing/jobs.sh";
  clicks.answers = {path};
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      clicks.Click();
      // Reached only if the click did not throw; it marks the test as failed and lets the loop go
      // on.
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), "File not found");
      EXPECT_EQ(e.path(), path);
    }
  }
  // The success message belongs after the write, so two failed attempts have shown none.
  EXPECT_TRUE(clicks.feedback.messages.empty());
  // Once the folder exists, the same file is used without asking again.
  std::filesystem::create_directory(clicks.dir / "missing");
  clicks.Click();
  // Three clicks, one question: the choice was kept although the first two writes failed.
  EXPECT_EQ(clicks.asked, 1);
  EXPECT_EQ(clicks.writer.FileName(), path);
  EXPECT_EQ(clicks.feedback.messages, std::vector<std::string>{"Job added to Batch file: " + path});
}

}  // namespace
}  // namespace quilldeck
