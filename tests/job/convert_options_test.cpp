/*
 * Follows the options of the convert command up to the point where work could begin.
 * SettingsFromConvertOptions starts from defaults and turns option texts into settings,
 * OutputFormatOf picks the kind of output, and PlanOutputs works out one index file name per
 * input. Values and combinations that cannot be carried out raise InputError, whose text names the
 * option or the inputs concerned. The functions are called separately here and share no state
 * beyond the ConvertOptions passed in.
 */
#include "job/convert_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/errors.h"

namespace quilldeck {
namespace {

// The text is read as a number and compared with the entries by value, so "30.0000" finds entry 4
// although it is spelled differently. There is no rounding to a neighbour: "23.98" is not 23.976.
// Whatever matches no entry gives -1, including an empty text and the special words "inf" and
// "nan".
TEST(ConvertOptions, FrameRateByAnyNumberOfAnEntry) {
  const struct {
    const char* text;
    int index;
  } cases[] = {
      {"25", 2},      {"25.0", 2},   {"25.000", 2}, {" 25 ", 2}, {"29.97", 3}, {"23.976", 0}, {"24", 1},
      {"30.0000", 4}, {"23.98", -1}, {"25.1", -1},  {"pal", -1}, {"", -1},     {"inf", -1},   {"nan", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FpsIndexFromText(c.text), c.index);
  }
}

TEST(ConvertOptions, DefaultsAreTheWindowsExceptThePcMethod) {
  ConversionSettings defaults;
  defaults.ResetToDefaults();
  defaults.RefreshColorBoxes();
  // Empty braces stand for a command line without any options. The result differs from the
  // window's defaults in two places: the method is kMethodPc instead of kMethodPcDvd, and rows are
  // wrapped. Comparing colours by index works because both methods use the standard list.
  const ConversionSettings s = SettingsFromConvertOptions({});
  EXPECT_EQ(s.Method, kMethodPc);
  EXPECT_EQ(s.FpsText(), "25.000");
  EXPECT_EQ(s.LanguageCode(), "el");
  EXPECT_EQ(s.OutlineWidthPixels(), 3);
  EXPECT_EQ(s.ColorText.ItemIndex, defaults.ColorText.ItemIndex);
  EXPECT_EQ(s.ColorOutline.ItemIndex, defaults.ColorOutline.ItemIndex);
  EXPECT_EQ(s.ColorAntialias.ItemIndex, defaults.ColorAntialias.ItemIndex);
  EXPECT_TRUE(s.WrapRows);  // convert wraps long rows unless told not to
}

TEST(ConvertOptions, OptionsReachTheirSettings) {
  ConvertOptions o;
  o.Fps = "29.97";
  o.Lang = "en";
  o.Font = "Times New Roman";
  o.Bold = o.StrikeOut = true;
  // A negative option: setting it must switch WrapRows off, which is on otherwise.
  o.NoWrap = true;
  o.Align = "right";
  // This is a width in pixels, unlike the outline word of the unattended command line, which is an
  // index (there "1" means 3 pixels).
  o.Outline = 2;
  // The method decides which list the two colours below are looked up in, wherever it stands among
  // the options. One colour is given by its hex digits and the other by its index; both must end
  // as an index into the safe list.
  o.Method = "safe";
  o.TextColor = "FFE614";  // the safe list's yellow, entry 2
  o.OutlineColor = "5";
  const ConversionSettings s = SettingsFromConvertOptions(o);
  EXPECT_EQ(s.FpsText(), "29.970");
  EXPECT_EQ(s.LanguageCode(), "en");
  EXPECT_EQ(s.FontName, "Times New Roman");
  EXPECT_EQ(s.FontStyle, kStyleBold | kStyleStrikeOut);
  EXPECT_FALSE(s.WrapRows);
  EXPECT_EQ(s.AlignText(), "right");
  EXPECT_EQ(s.OutlineWidthPixels(), 2);
  EXPECT_EQ(s.Method, kMethodPcDvdSafe);
  EXPECT_TRUE(s.ColorText.Safe);
  EXPECT_EQ(s.ColorText.ItemIndex, 2);
  EXPECT_EQ(s.ColorOutline.ItemIndex, 5);
}

TEST(ConvertOptions, RefusedValuesNameTheirOption) {
  // Each row spoils a fresh set of options, so just one thing is wrong at a time. The lambdas
  // capture nothing and can therefore be stored as plain function pointers. The expected text is
  // only a part of the message.
  const struct {
    const char* name;
    void (*change)(ConvertOptions&);
    const char* message_has;
  } cases[] = {
      {"frame rate", [](ConvertOptions& o) { o.Fps = "26"; }, "--fps 26 is not one of 23.976"},
      {"language", [](ConvertOptions& o) { o.Lang = "xx"; }, "--lang xx"},
      {"alignment", [](ConvertOptions& o) { o.Align = "middle"; }, "--align middle"},
      {"outline", [](ConvertOptions& o) { o.Outline = 5; }, "--outline 5"},
      {"method", [](ConvertOptions& o) { o.Method = "rgb"; }, "--method rgb"},
      {"colour outside the list", [](ConvertOptions& o) { o.TextColor = "123456"; }, "--text-color 123456"},
      {"index beyond the safe list",
       [](ConvertOptions& o) {
         o.Method = "safe";
         o.AntialiasColor = "9";
       },
       "not in the safe colour list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertOptions o;
    c.change(o);
    try {
      SettingsFromConvertOptions(o);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_has), std::string::npos) << e.what();
    }
  }
}

TEST(ConvertOptions, OutputFormatFromFormatAndOutputName) {
  struct Case {
    std::string format, output;
    int resolution;
    bool merge;
    OutputFormat want;
  };
  // A format given by name wins over the ending of the output name, so "vobsub" with film.sup
  // stays VobSub. Without a format, the ending .sup decides in either case of letters, and with
  // neither the result is VobSub. A resolution is accepted together with sup or bdn.
  const Case cases[] = {
      {"", "", 0, false, OutputFormat::kVobSub},      {"", "film.sup", 0, false, OutputFormat::kSup},
      {"", "film.SUP", 0, false, OutputFormat::kSup}, {"sup", "", 720, false, OutputFormat::kSup},
      {"bdn", "", 1080, false, OutputFormat::kBdn},   {"vobsub", "film.sup", 0, false, OutputFormat::kVobSub},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format + " " + c.output);
    ConvertOptions o;
    o.Format = c.format;
    o.Output = c.output;
    o.Resolution = c.resolution;
    o.Merge = c.merge;
    EXPECT_EQ(OutputFormatOf(o), c.want);
  }
  ConvertOptions refused;
  refused.Resolution = 720;  // a VobSub frame follows --fps
  EXPECT_THROW(OutputFormatOf(refused), InputError);
  // Clears the resolution of the previous check; each of the following refusals should have a
  // single cause.
  refused = {};
  refused.Format = "sup";
  refused.Merge = true;
  EXPECT_THROW(OutputFormatOf(refused), InputError);
  // Merging was the reason for the last refusal, so it is switched off before the unknown format
  // is tried.
  refused.Merge = false;
  refused.Format = "png";
  EXPECT_THROW(OutputFormatOf(refused), InputError);
  EXPECT_EQ(OutputStemFromOption("film.sup"), "film");
  // Blu-ray's 50 and 59.94 are laid out as the DVD's 25 and 29.97; other rates stay as written.
  for (const auto& [given, laid_out] : std::vector<std::pair<std::string, std::string>>{
           {"50", "25"}, {"59.94", "29.97"}, {"23.976", "23.976"}, {"26", "26"}}) {
    ConvertOptions o;
    o.Fps = given;
    // The two Blu-ray rates are halved to rates that the list knows. An unusable rate such as 26
    // passes through unchanged here and is refused later, by SettingsFromConvertOptions.
    EXPECT_EQ(WithDvdFrameRate(o).Fps, laid_out);
  }
}

TEST(ConvertOptions, OutputNames) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string output, output_dir;
    std::vector<std::string> idx;
  } cases[] = {
      {"beside each input", {"a/x.srt", "b/y.txt"}, "", "", {"a/x.idx", "b/y.idx"}},
      {"into a folder", {"a/x.srt", "b/y.txt"}, "", "out", {"out/x.idx", "out/y.idx"}},
      {"-o without ending", {"film.srt"}, "named", "", {"named.idx"}},
      {"-o with the index ending", {"film.srt"}, "dir/named.idx", "", {"dir/named.idx"}},
      {"-o with the sub ending", {"film.srt"}, "named.sub", "", {"named.idx"}},
      {"standard input with -o", {"-"}, "fromstdin", "", {"fromstdin.idx"}},
      {"one name in two spellings is not a clash of two", {"x.srt", "y.srt"}, "", "", {"x.idx", "y.idx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertOptions o;
    o.Files = c.files;
    o.Output = c.output;
    o.OutputDir = c.output_dir;
    // Names come back in the order of the inputs. The input's ending is replaced by .idx, an
    // output folder replaces the input's own folder, and a name from -o may come bare or with .idx
    // or .sub. Standard input has no name to derive one from, so it needs -o.
    EXPECT_EQ(PlanOutputs(o), c.idx);
  }
}

TEST(ConvertOptions, InputSetsThatCannotBeWrittenAreRefusedBeforeAnyWork) {
  // What must not clash is the planned output, not the input: movie.srt and movie.txt would both
  // write movie.idx, even with another file between them. Paths are compared after resolving "."
  // and "..", so dir/../dir/./x.srt counts as dir/x.srt, while the message still quotes both
  // spellings as given.
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string output, output_dir;
    const char* message_has;
  } cases[] = {
      {"same name in two folders, one output folder",
       {"a/x.srt", "b/x.srt"},
       "",
       "out",
       "a/x.srt and b/x.srt"},
      {"srt beside txt of the same name",
       {"movie.srt", "other.srt", "movie.txt"},
       "",
       "",
       "movie.srt and movie.txt"},
      {"one file in two spellings",
       {"dir/x.srt", "dir/../dir/./x.srt"},
       "",
       "",
       "dir/x.srt and dir/../dir/./x.srt"},
      {"-o with several inputs", {"x.srt", "y.srt"}, "z", "", "-o/--output"},
      {"standard input without -o", {"-"}, "", "", "-o NAME"},
      {"standard input twice", {"-", "-"}, "z", "", "-o/--output"},
      {"-o and a folder", {"x.srt"}, "z", "out", "write -o out/z instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertOptions o;
    o.Files = c.files;
    o.Output = c.output;
    o.OutputDir = c.output_dir;
    try {
      // The returned names are dropped, as just the exception matters. The inputs are mere names
      // and need not exist on disk for the refusal to happen.
      PlanOutputs(o);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_has), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quilldeck
