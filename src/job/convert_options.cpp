/*
 * Turns the option texts of the convert command into ConversionSettings and a set of inputs into
 * output names. Most lookups answer -1 or a none value for unknown text, and their callers raise
 * the InputError that names the option. WithDvdFrameRate has to run before
 * SettingsFromConvertOptions when the rate is 50 or 59.94 and the rate list lacks it, because the
 * latter takes only listed rates. PlanOutputs works on names alone: it settles which options may
 * go together, builds each name through OutputPath and refuses clashes.
 */
#include "job/convert_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>

#include "job/decimal_numbers.h"
#include "job/errors.h"

namespace quilldeck {
namespace {

int IndexOf(std::span<const std::string_view> list, std::string_view text) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<int>(i);
  }
  return -1;
}

std::string JoinList(std::span<const std::string_view> list) {
  std::string out;
  for (std::string_view entry : list) {
    if (!out.empty()) out += ", ";
    out += entry;
  }
  return out;
}

// A colour option: an index in the active list, or RRGGBB of one of its colours.
int ColorIndex(const ColorBox& box, const std::string& text, const char* option) {
  const auto items = box.Items();
  // Only one or two characters count as an index, so "000000" parses as a number yet still goes to
  // the RRGGBB branch. An index outside the list drops through to the error below.
  if (auto index = TryParseInt32(text); index && text.size() <= 2) {
    if (*index >= 0 && *index < static_cast<int>(items.size())) return *index;
  } else if (text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    // The check above left exactly six hex digits, so stoul cannot throw here; "1A2B3C" splits
    // into 0x1A, 0x2B and 0x3C.
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    const Color c = MakeColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == c) return static_cast<int>(i);
    }
  }
  std::string choices;
  for (size_t i = 0; i < items.size(); ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%zu=%02X%02X%02X", i ? ", " : "", i, RedOf(items[i]), GreenOf(items[i]),
                  BlueOf(items[i]));
    choices += buf;
  }
  // Reached for a bad index, a malformed text and a well-formed colour that is not listed alike,
  // so the message spells out each choice as index=RRGGBB.
  throw InputError(std::string(option) + " " + text + " is not in the " + (box.Safe ? "safe" : "standard") +
                   " colour list (" + choices + ")");
}

// The entries of --lang a,b,...
std::vector<std::string> LanguageCodes(const std::string& text) {
  // The result has at least one entry, which callers rely on for front(): "en,el" gives two, "en,"
  // gives "en" and an empty one, and an empty text gives a single empty one.
  std::vector<std::string> codes;
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    codes.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  codes.push_back(text.substr(start));
  return codes;
}

// Words and digits are two spellings of the same methods, so "3" equals "safe". The match is
// case-sensitive, and other text yields kMethodNone for the caller to report.
int MethodFromText(const std::string& text) {
  static const std::map<std::string, int, std::less<>> kMethods = {
      {"pc", kMethodPc}, {"dvd", kMethodDvd}, {"both", kMethodPcDvd}, {"safe", kMethodPcDvdSafe},
      {"0", kMethodPc},  {"1", kMethodDvd},   {"2", kMethodPcDvd},    {"3", kMethodPcDvdSafe}};
  const auto found = kMethods.find(text);
  return found == kMethods.end() ? kMethodNone : found->second;
}

// The name two outputs are compared by: absolute and without "." and "..", so that "a/x" and "./a/x"
// are seen to be one file.
std::string ComparableName(const std::string& path) {
  std::error_code ec;
  // Neither this call nor the normalising needs the file to exist, which matters because outputs
  // are compared before they are written. If the current folder cannot be determined, the path is
  // compared as given.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

}  // namespace

// The first matching entry wins and case counts. Callers must test for -1 before using the result
// as an index.
int LanguageIndex(const std::string& text) {
  const auto list = LanguageList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].substr(0, 2) == text || list[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// The tolerance is half of the third decimal: against an entry 29.970, "29.9704" is 0.0004 away
// and matches, while "29.9706" does not. "inf" and "nan" parse as numbers but can name no rate, so
// they are turned away first.
int FpsIndexFromText(std::string_view text) {
  const auto value = TryParseDouble(text);
  if (!value || !std::isfinite(*value)) return -1;
  const auto list = FpsList();
  for (size_t i = 0; i < list.size(); ++i) {
    // Every entry has three decimals; a text that rounds to one names it.
    if (std::fabs(*value - ParseDouble(list[i])) < 0.0005) return static_cast<int>(i);
  }
  return -1;
}

// Each value is checked before it is handed to the settings, and the first one refused ends the
// run with an InputError, so a caller never receives half-filled settings.
ConversionSettings SettingsFromConvertOptions(const ConvertOptions& o) {
  ConversionSettings s;
  // Must come first, since the assignments below override these defaults.
  s.ResetToDefaults();
  const int fps = FpsIndexFromText(o.Fps);
  if (fps < 0) throw InputError("--fps " + o.Fps + " is not one of " + JoinList(FpsList()));
  s.SelectFps(fps);
  const std::vector<std::string> langs = LanguageCodes(o.Lang);
  // All codes are checked here although only the first is selected below; LanguageForInput looks
  // up the others per input later.
  for (const std::string& code : langs) {
    if (LanguageIndex(code) < 0)
      throw InputError("--lang " + code + " is not a known two-letter language code");
  }
  // A single code serves any number of files, but "en,el" needs exactly two.
  if (langs.size() > 1 && langs.size() != o.Files.size()) {
    throw InputError("--lang lists " + std::to_string(langs.size()) + " languages for " +
                     std::to_string(o.Files.size()) + " files; give one per file");
  }
  s.SelectLanguage(LanguageIndex(langs.front()));
  if (o.Aspect != "4:3" && o.Aspect != "16:9")
    throw InputError("--aspect " + o.Aspect + " is not 4:3 or 16:9");
  s.Anamorphic = o.Aspect == "16:9";
  s.PaletteFile = o.PaletteFile;
  if (o.DesignReader && (o.Strict || !o.Encoding.empty()))
    throw InputError("--encoding and --strict belong to the tolerant reader; --design-reader takes neither");
  s.TolerantReader = !o.DesignReader;
  s.StrictReading = o.Strict;
  s.Encoding = o.Encoding;
  s.FontName = o.Font;
  s.FontSize = o.Size;
  // The styles are separate flags joined by OR, so bold with underline sets both.
  s.FontStyle = (o.Bold ? kStyleBold : 0) | (o.Italic ? kStyleItalic : 0) |
                (o.Underline ? kStyleUnderline : 0) | (o.StrikeOut ? kStyleStrikeOut : 0);
  s.SetFontCharset(o.Charset);
  s.WrapRows = !o.NoWrap;
  const int align = IndexOf(AlignList(), o.Align);
  if (align < 0) throw InputError("--align " + o.Align + " is not one of " + JoinList(AlignList()));
  s.SelectAlign(align);
  s.SetOffset(o.Offset);
  s.SetOffsetOr(o.Overlap);
  // The list holds texts, so the pixel width is looked up as text: with entries "2", "3", "4", a
  // width of 3 selects index 1.
  const int outline = IndexOf(OutlineWidthList(), std::to_string(o.Outline));
  if (outline < 0) {
    throw InputError("--outline " + std::to_string(o.Outline) + " is not one of " +
                     JoinList(OutlineWidthList()));
  }
  s.SelectOutlineWidth(outline);
  s.Method = MethodFromText(o.Method);
  if (s.Method == kMethodNone)
    throw InputError("--method " + o.Method + " is not one of pc, dvd, both, safe");
  // ColorIndex reads the boxes' current items, so the refresh stands after the method is set and
  // before the first colour is looked up.
  s.RefreshColorBoxes();
  // An empty colour option leaves the box's current choice alone; this holds for all three
  // colours.
  if (!o.AntialiasColor.empty())
    s.SelectColorAntialias(ColorIndex(s.ColorAntialias, o.AntialiasColor, "--antialias-color"));
  if (!o.OutlineColor.empty())
    s.SelectColorOutline(ColorIndex(s.ColorOutline, o.OutlineColor, "--outline-color"));
  if (!o.TextColor.empty()) s.SelectColorText(ColorIndex(s.ColorText, o.TextColor, "--text-color"));
  return s;
}

// "film.srt" keeps 8 - 4 = 4 characters and becomes "film.idx". A name shorter than four
// characters is replaced entirely, and an empty ending just cuts.
std::string ReplaceLastFour(const std::string& file_name, std::string_view ending) {
  // Every loadable subtitle name ends in a dot and three letters.
  const size_t keep = file_name.size() >= 4 ? file_name.size() - 4 : 0;
  return file_name.substr(0, keep) + std::string(ending);
}

std::string OutputPath(const std::string& subtitle_file, const std::string& output_dir,
                       const std::string& output_stem, std::string_view ending) {
  if (!output_stem.empty()) return output_stem + std::string(ending);
  // Longer endings (".ttml", ".dfxp", ".sami") go whole, not only their last four characters.
  const std::string extension = std::filesystem::path(subtitle_file).extension().string();
  std::string name = extension.size() > 4 ? subtitle_file.substr(0, subtitle_file.size() - extension.size()) +
                                                std::string(ending)
                                          : ReplaceLastFour(subtitle_file, ending);
  // Without an output folder the name still carries the input's folder, so the output lands beside
  // the input. Otherwise only the last part is kept: "subs/film.srt" into "out" gives
  // "out/film.idx".
  if (output_dir.empty()) return name;
  return (std::filesystem::path(output_dir) / std::filesystem::path(name).filename()).string();
}

// One ending at most is removed, so "x.idx.sub" becomes "x.idx". A text that is nothing but an
// ending stays whole, hence a non-empty option never yields an empty stem.
std::string OutputStemFromOption(const std::string& output) {
  for (std::string_view ending : {".idx", ".sub", ".sup", ".IDX", ".SUB", ".SUP"}) {
    if (output.size() > ending.size() && output.ends_with(ending)) return ReplaceLastFour(output, "");
  }
  return output;
}

OutputFormat OutputFormatOf(const ConvertOptions& options) {
  OutputFormat format = OutputFormat::kVobSub;
  // An explicit --format outranks the ending of -o; the name decides only when no format was
  // written.
  if (options.Format == "sup" ||
      (options.Format.empty() && (options.Output.ends_with(".sup") || options.Output.ends_with(".SUP"))))
    format = OutputFormat::kSup;
  else if (options.Format == "bdn")
    format = OutputFormat::kBdn;
  else if (!options.Format.empty() && options.Format != "vobsub")
    throw InputError("--format " + options.Format + " is not one of vobsub, sup, bdn");
  if (format == OutputFormat::kVobSub && options.Resolution != 0)
    throw InputError("--resolution is for --format sup or bdn; a VobSub frame follows --fps");
  if (format != OutputFormat::kVobSub && options.Merge)
    throw InputError("--merge makes one VobSub pair; with --format " +
                     std::string(format == OutputFormat::kSup ? "sup" : "bdn") +
                     " each file gets its own output");
  return format;
}

ConvertOptions WithDvdFrameRate(ConvertOptions options) {
  // A rate that is already listed is left untouched, so only unlisted ones are considered for
  // halving.
  if (FpsIndexFromText(options.Fps) < 0) {
    // Text that does not parse leaves 0 here, which matches neither rate, so the original text
    // survives for SettingsFromConvertOptions to refuse in the user's own words.
    double fps = 0;
    try {
      fps = ParseDouble(options.Fps);
    } catch (const Error&) {
    }
    if (std::abs(fps - 50) < 0.0005) options.Fps = "25";
    if (std::abs(fps - 59.94) < 0.0005) options.Fps = "29.97";
  }
  return options;
}

// With several codes, `index` must be below their number or at() throws std::out_of_range; the
// count check in SettingsFromConvertOptions ensures this for indexes into Files.
int LanguageForInput(const ConvertOptions& options, size_t index) {
  if (!options.LangGiven) return -1;
  const std::vector<std::string> langs = LanguageCodes(options.Lang);
  return LanguageIndex(langs.size() == 1 ? langs.front() : langs.at(index));
}

std::vector<std::string> PlanOutputs(const ConvertOptions& options) {
  const size_t stdin_count = std::count(options.Files.begin(), options.Files.end(), kStandardInputName);
  if (options.Merge) {
    // One pair for all inputs: its name is all there is to plan.
    if (options.Output.empty()) throw InputError("--merge needs -o NAME, the name of the pair to write");
    if (stdin_count > 0) throw InputError("standard input (-) cannot be one of the merged streams");
    std::string stem = OutputStemFromOption(options.Output);
    // The folder is added only to a bare name: "x" with "out" gives "out/x.idx", but "sub/x" stays
    // where it points.
    if (!options.OutputDir.empty() && std::filesystem::path(stem).parent_path().empty())
      stem = (std::filesystem::path(options.OutputDir) / stem).string();
    return {stem + ".idx"};
  }
  if (!options.Output.empty() && options.Files.size() != 1) {
    throw InputError("-o/--output names the outputs of one input; with several, use --output-dir");
  }
  if (!options.Output.empty() && !options.OutputDir.empty()) {
    throw InputError("-o/--output names the pair in full; write -o " +
                     (std::filesystem::path(options.OutputDir) / options.Output).string() +
                     " instead of adding --output-dir");
  }
  if (stdin_count > 1) throw InputError("standard input (-) can be read only once");
  if (stdin_count == 1 && options.Output.empty()) {
    throw InputError("standard input (-) has no name to make the outputs' names from; give one with -o NAME");
  }
  // Stays empty without -o, which makes OutputPath derive each name from its input.
  const std::string stem = OutputStemFromOption(options.Output);
  std::vector<std::string> outputs;
  std::map<std::string, size_t> first_with_name;
  for (size_t i = 0; i < options.Files.size(); ++i) {
    outputs.push_back(OutputPath(options.Files[i], options.OutputDir, stem, ".idx"));
    // emplace keeps the earlier entry, so on a clash `at` leads to the first input with that name.
    // "a.srt" and "a.ass" in one folder both give "a.idx" and are refused.
    const auto [at, inserted] = first_with_name.emplace(ComparableName(outputs.back()), i);
    if (!inserted) {
      throw InputError(options.Files[at->second] + " and " + options.Files[i] + " would both be written to " +
                       outputs.back() + "; convert them into different folders (--output-dir) or rename one");
    }
  }
  return outputs;
}

}  // namespace quilldeck
