// The options of `quilldeck-cli convert` as users write them, how they become ConversionSettings, and the
// output names of a set of inputs. Pure: no files are read or written here.
//
// A new option is one field below, one line where the command line registers it, and one line in
// SettingsFromConvertOptions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/conversion_settings.h"

namespace quilldeck {

// The input name that stands for standard input.
inline constexpr std::string_view kStandardInputName = "-";

struct ConvertOptions {
  std::vector<std::string> Files;
  std::string Output;     // -o: the outputs of the one input are named after this ("x" or "x.idx")
  std::string OutputDir;  // the outputs go here, named after each input
  std::string Fps = "25";
  std::string Lang = "en";  // one code, or one per file ("en,el")
  bool LangGiven = false;   // --lang was written: file names then give no language
  // The defaults are the window's Defaults button's, but for the method and the wrapping.
  std::string Font{ConversionSettings::kDefaultFontName};
  int Size = ConversionSettings::kDefaultFontSize;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool NoWrap = false;  // refuse rows too wide for the frame instead of wrapping them
  int Charset = ConversionSettings::kDefaultFontCharset;
  std::string Align = "center";
  int Offset = ConversionSettings::kDefaultOffset;
  int Overlap = ConversionSettings::kDefaultOffsetOr;
  int Outline = 2 + ConversionSettings::kDefaultOutlineWidth;  // pixels: the list is "2", "3", "4"
  std::string TextColor, OutlineColor, AntialiasColor;
  // Software players and Matroska read the palette as RGB and ignore the custom colours, so the
  // plain PC palette is what they show right; the window keeps the two-palette method.
  std::string Method = "pc";
  int Jobs = 0;
  bool Verbose = false;
  bool Quiet = false;
  // Reading: the tolerant reader unless --design-reader; its encoding ("" finds it) and strictness.
  bool DesignReader = false;
  bool Strict = false;
  std::string Encoding;
  // For DVD authors.
  bool Merge = false;  // every input a stream of the one pair named by -o
  bool Forced = false;
  std::string Aspect = "4:3";
  bool PaletteFile = false;
  // Blu-ray: "" (a VobSub pair, or SUP when -o names NAME.sup), "vobsub", "sup" or "bdn"; the frame's lines
  // (0: 1080).
  std::string Format;
  int Resolution = 0;
};

enum class OutputFormat { kVobSub, kSup, kBdn };
// The format the options ask for; throws InputError for an unknown --format or a --resolution without a
// Blu-ray format.
OutputFormat OutputFormatOf(const ConvertOptions& options);
// The options as the DVD settings take them: a Blu-ray run's 50 and 59.94 frames a second are laid out
// as 25 and 29.97 (the layout does not depend on the rate).
ConvertOptions WithDvdFrameRate(ConvertOptions options);

// The settings the options ask for. Throws InputError naming the option whose value is not accepted.
ConversionSettings SettingsFromConvertOptions(const ConvertOptions& options);

// The language list index of a two-letter code ("en") or of a whole entry; -1 when none is.
int LanguageIndex(const std::string& text);

// The language list index of the --lang entry for input `index` (one entry for all, or one per input);
// -1 when --lang was not written, so that the input's own name may give it.
int LanguageForInput(const ConvertOptions& options, size_t index);

// The FpsList() entry a frame-rate text means: any number equal to an entry to the entry's three
// decimals ("25", "25.0", "29.97"); -1 when none does.
int FpsIndexFromText(std::string_view text);

// The name of an output, without choices made for it: the subtitle file name with its last four
// characters replaced by `ending`.
std::string ReplaceLastFour(const std::string& file_name, std::string_view ending);

// The name of one output of `subtitle_file`: `output_stem` + `ending` when a stem is given, else the
// subtitle's name with its ending replaced (its last four characters, or a longer ending such as ".ttml"
// whole), moved into `output_dir` when that is not empty.
std::string OutputPath(const std::string& subtitle_file, const std::string& output_dir,
                       const std::string& output_stem, std::string_view ending);

// The stem given with -o: a trailing ".idx" or ".sub" is dropped, so "x", "x.idx" and "x.sub" all
// name the pair x.idx/x.sub.
std::string OutputStemFromOption(const std::string& output);

// Checks the inputs as a set before any work: -o only with one input (or naming the merged pair) and without
// --output-dir, standard input only with -o and at most once, and no two inputs that would be written to the
// same outputs. Throws InputError naming both inputs of a clash. Returns the index file each input is written
// to, in order.
std::vector<std::string> PlanOutputs(const ConvertOptions& options);

}  // namespace quilldeck
