// quilldeck-cli: the headless program for servers and scripts.
//
//   quilldeck-cli SUBTITLE FONT CHARSET STYLE SIZE ALIGN OFFSET OVERLAP OUTLINE AA OUTLINE_COLOR TEXT LANG
//   FPS METHOD
//       the unattended run of a batch line, without any window
//   quilldeck-cli convert FILE... [options]
//       the same conversion with named options, several files in parallel
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bluray/bluray_output.h"
#include "cli_feedback.h"
#include "job/command_line.h"
#include "job/conversion_settings.h"
#include "job/convert_options.h"
#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "job/user_feedback.h"
#include "render/font_match.h"
#include "render/renderer.h"
#include "subtitle/script_language.h"
#include "subtitle/text_encoding.h"
#include "vobsub/conversion_driver.h"
#include "vobsub/conversion_session.h"
#include "vobsub/merged_pair.h"

namespace quilldeck {
namespace {

// kExitCodes spells these numbers out for the user, so the two must change together.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Shared by the usage message of a rejected command line and the footer of --help, so both show
// the same forms.
constexpr const char* kForms =
    "  quilldeck-cli convert FILE... [options]\n"
    "      convert subtitles, several in parallel (quilldeck-cli convert --help lists the options)\n"
    "  quilldeck-cli SUBTITLE FONT CHARSET STYLE SIZE ALIGN OFFSET OVERLAP OUTLINE\n"
    "                ANTIALIAS OUTLINE_COLOR TEXT_COLOR LANGUAGE FPS METHOD\n"
    "      one unattended run with the fifteen parameters of a batch line (font name with '_' for\n"
    "      blanks; lists by index); used when the first argument is neither convert nor an option\n"
    "  quilldeck-cli --help | --version\n";

constexpr const char* kExitCodes =
    "Exit status: 0 every file converted; 1 a file failed (the others are still converted, and a\n"
    "summary names each failure); 2 bad options or arguments, nothing converted.\n";

constexpr const char* kMethodAdvice =
    "Colour methods: pc (default here) writes the palette as RGB, as software players (MPlayer, VLC,\n"
    "GStreamer, ffmpeg) and Matroska muxers read it; dvd writes it as Y Cr Cb for DVD authoring; both\n"
    "(the window's default) adds RGB custom colours to a Y Cr Cb palette, which those players show in\n"
    "wrong colours; safe uses colours that look alike either way. For a DVD player's colour table use\n"
    "the values in the .Quilldeck_Help.txt file written beside each pair, or the dvd method.\n";

// The unattended run of the fifteen parameters: apply, load, check, refill the colours, generate.
int RunUnattended(const CommandLineParameters& params) {
  // At(1) becomes the prefix of each message line. Neither quiet mode nor a progress line is
  // passed, so messages reach stderr at once.
  StderrFeedback feedback(params.At(1));
  ConversionSession session(feedback);
  session.Flags.CommandLineMode = true;
  // Any outcome but the two named ones counts as success, so a new failing BatchOutcome needs its
  // own case here.
  switch (RunBatchParameters(session, params)) {
    case BatchOutcome::kBadParameter:
      return kExitUsage;
    case BatchOutcome::kNotConverted:
      return kExitFailed;
    default:
      return kExitOk;
  }
}

// Standard input copied into a file of its own, for the readers, which work on named files. The
// name's ending is what the readers detect the form by: frame-based text starts with "{".
class StandardInputCopy {
 public:
  // Reads standard input to its end into memory, then writes it into a fresh private folder. The
  // object exists only if the file was written and closed; on an exception the folder is removed
  // and the exception passes on.
  StandardInputCopy() {
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string pattern = (std::filesystem::temp_directory_path() / "quilldeck-stdin-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so afterwards pattern holds the name of
    // the folder it created.
    if (mkdtemp(pattern.data()) == nullptr) throw FileErrorFromErrno(pattern, errno);
    dir_ = pattern;
    // A UTF-8 byte order mark is stepped over for this test only; the file keeps it. Bytes EF BB
    // BF 7B give text = 3 and bytes[3] == '{', so the name is stdin.txt. Empty input fails the
    // size test and becomes stdin.srt.
    const size_t text = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const bool frame_based = bytes.size() > text && bytes[text] == '{';
    path_ = (dir_ / (frame_based ? "stdin.txt" : "stdin.srt")).string();
    try {
      OutputFile file(path_);
      file.Write(bytes);
      file.Close();
    } catch (...) {
      // The destructor does not run for an object whose constructor threw, so the folder has to be
      // removed here.
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      throw;
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. The file
  // vanishes with this object, so it must outlive every conversion that reads path().
  ~StandardInputCopy() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Two copies would own the same folder, and the first one destroyed would delete the other's
  // file.
  StandardInputCopy(const StandardInputCopy&) = delete;
  StandardInputCopy& operator=(const StandardInputCopy&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// What the files of one run share. The references and the pointer lead to objects living in
// RunConvert and its caller, and several workers read the same const job, so nothing that belongs
// to a single file may be kept here.
struct ConvertJob {
  const ConversionSettings& settings;
  const ConvertOptions& options;
  std::string output_stem;  // from -o
  // Null unless "-" is among the inputs.
  const StandardInputCopy* standard_input;
  OutputFormat format = OutputFormat::kVobSub;
  bluray::VideoFormat video;  // of a Blu-ray format
};

// The language of a stream that neither --lang nor its name gives: the one its letters' script names,
// else English. Returns why, for -v.
std::string ChooseLanguageFromText(ConversionSession& session) {
  // Without a current subtitle a default ScriptLanguage stands in; its empty Code leads to the
  // English fallback below.
  const ScriptLanguage found = session.CurrentSubtitle() != nullptr
                                   ? LanguageFromScript(*session.CurrentSubtitle())
                                   : ScriptLanguage{};
  if (!found.Code.empty()) {
    session.Settings.SelectLanguage(LanguageIndex(std::string(found.Code)));
    return "the text (" + std::string(found.Script) + " letters)";
  }
  session.Settings.SelectLanguage(LanguageIndex("en"));
  return "no --lang, no language in the file name, no script of one language in the text";
}

// Converts one input with the calling worker's Renderer. Feedback and session are local to the
// call, and the settings are copied from the job, so the language and forced mark set here cannot
// leak into another file. ConvertFile does the work and calls back through the steps prepared
// below.
FileOutcome ConvertOne(Renderer& renderer, const ConvertJob& job, const std::string& file,
                       ProgressLine& progress, int index) {
  const bool from_stdin = file == kStandardInputName;
  StderrFeedback feedback(from_stdin ? "standard input" : file, job.options.Quiet, &progress, index);
  ConversionSession session(feedback, renderer);
  session.Flags.CommandLineMode = true;
  session.Settings = job.settings;
  // The stream's language: --lang, else a name like movie.en.forced.srt (which also marks it forced),
  // else the script of the text once it is read (until then the reader gets no language to lean on).
  const int given = LanguageForInput(job.options, static_cast<size_t>(index));
  const StreamSource stream = StreamSourceOf(file, given, job.options.Forced);
  // Provisional when nothing was given: if the name yields no language either, AfterLoad replaces
  // this reason once the text can be examined.
  std::string language_reason = given >= 0 ? "--lang" : "the file name";
  session.Settings.Language = stream.Language;
  session.Settings.Forced = stream.Forced;
  session.OutputDir = job.options.OutputDir;
  session.OutputStem = job.output_stem;
  FileSteps steps;
  // The steps capture locals of this call by reference, so they must not be kept after ConvertFile
  // returns.
  steps.LastMessage = [&feedback] { return feedback.LastMessage(); };
  // Runs after loading because the choice by script needs the text. With --lang el the returned
  // words are ", language el from --lang"; the leading comma lets them follow other text on the
  // same line.
  steps.AfterLoad = [&stream, &language_reason](ConversionSession& loaded) {
    if (stream.Language < 0) language_reason = ChooseLanguageFromText(loaded);
    return ", language " + loaded.Settings.LanguageCode() + " from " + language_reason;
  };
  // For VobSub, Write keeps the value FileSteps starts with.
  if (job.format != OutputFormat::kVobSub) {
    steps.Write = [&job](ConversionSession& loaded) {
      const auto format =
          job.format == OutputFormat::kSup ? bluray::BlurayFormat::kSup : bluray::BlurayFormat::kBdn;
      // An ASS script goes to a writer of its own, which gets the script itself and no line
      // renderer; other input is written from the current subtitle.
      if (loaded.HoldsAssScript())
        return bluray::WriteBlurayScriptOutput(loaded.AssScript(), loaded.Settings, format, job.video,
                                               loaded.OutputName(""), loaded.Feedback());
      return bluray::WriteBlurayOutput(*loaded.CurrentSubtitle(), loaded.Settings, format, job.video,
                                       loaded.OutputName(""), loaded.LineRenderer(), loaded.Feedback());
    };
  }
  // For "-" the reader gets the path of the temporary copy, while messages say "standard input".
  // The pointer is followed only in that case, and RunConvert has made the copy by then.
  const FileOutcome result = ConvertFile(session, from_stdin ? job.standard_input->path() : file, steps);
  // Only quiet mode holds messages back; otherwise the held text is empty and this prints nothing.
  if (!result.Ok) feedback.PrintHeld();
  return result;
}

// --merge: all inputs as the streams of the one pair `idx_name` names.
int RunMerge(const ConvertOptions& options, const ConversionSettings& settings, const std::string& idx_name) {
  // The sources keep the order of the command line, and index i is passed along so that a language
  // list can be matched to its files.
  std::vector<StreamSource> sources;
  for (size_t i = 0; i < options.Files.size(); ++i)
    sources.push_back(StreamSourceOf(options.Files[i], LanguageForInput(options, i), options.Forced));
  StderrFeedback feedback("", options.Quiet);
  Renderer renderer;
  try {
    const std::string idx =
        WriteMergedPair(settings, sources, ReplaceLastFour(idx_name, ""), feedback, renderer);
    if (options.Verbose && !options.Quiet) std::printf("%zu files -> %s\n", sources.size(), idx.c_str());
  } catch (const Error& e) {
    // Only Error is turned into an exit status here; other exceptions travel up to main, which
    // also ends with status 1.
    feedback.ShowError(e.what());
    return kExitFailed;
  }
  return kExitOk;
}

// Settles the format, settings and output names first, so that a wrong option ends with status 2
// before any input is read. Then it either merges all inputs into one pair or spreads them over
// worker threads and reports afterwards. One failed file does not stop the others, but makes the
// status 1.
int RunConvert(const ConvertOptions& options) {
  ConversionSettings settings;
  std::vector<std::string> outputs;
  OutputFormat format = OutputFormat::kVobSub;
  bluray::VideoFormat video;
  try {
    // The format comes first because the frame and the settings below depend on it.
    format = OutputFormatOf(options);
    if (format != OutputFormat::kVobSub) {
      // A resolution of 0 means none was given and selects 1080 lines.
      video = bluray::VideoFormatFor(options.Resolution ? options.Resolution : 1080,
                                     bluray::FrameRateFromText(options.Fps));
    }
    // The Blu-ray rate is already kept in video, so the settings are built from options passed
    // through WithDvdFrameRate; VobSub uses the options as typed.
    settings =
        SettingsFromConvertOptions(format == OutputFormat::kVobSub ? options : WithDvdFrameRate(options));
    // An empty name means no encoding was asked for. Testing here rejects a misspelt one once,
    // rather than separately for each file.
    if (!settings.Encoding.empty() && !IsKnownEncoding(settings.Encoding))
      throw InputError("--encoding " + settings.Encoding +
                       " is not an encoding ICU knows (e.g. windows-1251, GBK)");
    // Called for every run, although only the merge below uses the names: an Error thrown while
    // planning ends the run here with status 2.
    outputs = PlanOutputs(options);
  } catch (const Error& e) {
    std::fprintf(stderr, "quilldeck-cli: %s\n", e.what());
    return kExitUsage;
  }
  // The folder must exist already; it is not created here.
  if (!options.OutputDir.empty() && !std::filesystem::is_directory(options.OutputDir)) {
    std::fprintf(stderr, "quilldeck-cli: --output-dir %s is not a folder\n", options.OutputDir.c_str());
    return kExitUsage;
  }
  if (options.Merge) return RunMerge(options, settings, outputs.front());
  // Declared outside the if so that the temporary file lives until this function returns, after
  // the workers have read it.
  std::optional<StandardInputCopy> standard_input;
  if (std::ranges::find(options.Files, kStandardInputName) != options.Files.end()) {
    try {
      standard_input.emplace();
    } catch (const FileError& e) {
      // Unreadable or unstorable input is not a usage mistake, hence status 1 rather than 2.
      std::fprintf(stderr, "quilldeck-cli: standard input: %s: %s\n", e.path().c_str(), e.what());
      return kExitFailed;
    }
  }
  const ConvertJob job{
      settings, options, OutputStemFromOption(options.Output), standard_input ? &*standard_input : nullptr,
      format,   video};
  const int files = static_cast<int>(options.Files.size());
  // hardware_concurrency may return 0 when the number is unknown; that counts as one core.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Never more workers than files: 3 files on 8 cores without -j give clamp(8, 1, 3) = 3, and -j 2
  // gives 2. The inner max keeps the upper bound from falling below 1, which clamp requires.
  const int jobs =
      std::clamp(options.Jobs > 0 ? options.Jobs : static_cast<int>(cores), 1, std::max(1, files));

  ProgressLine progress(files, options.Quiet);
  // Sized before the workers start, so no element moves while they run. Each call writes only
  // element i, which needs no lock as long as an index is handed out once.
  std::vector<FileOutcome> results(static_cast<size_t>(files));
  ConvertOnThreads(files, jobs, [&](Renderer& renderer, int i) {
    results[static_cast<size_t>(i)] =
        ConvertOne(renderer, job, options.Files[static_cast<size_t>(i)], progress, i);
    // A failed file counts as done too.
    progress.FileDone();
  });
  // Finish reads drawn_ without taking the progress mutex, so it belongs after the workers' last
  // update. It erases the bar before the reports below are printed.
  progress.Finish();

  int failed = 0;
  for (const auto& r : results) failed += r.Ok ? 0 : 1;
  if (options.Verbose && !options.Quiet) {
    // Reason has two uses: for a converted file it is printed as the output, for a failed one as
    // the error text. Files are listed in command-line order, whichever finished first.
    for (int i = 0; i < files; ++i) {
      if (results[static_cast<size_t>(i)].Ok)
        std::printf("%s -> %s%s%s\n", options.Files[static_cast<size_t>(i)].c_str(),
                    results[static_cast<size_t>(i)].Reason.c_str(),
                    results[static_cast<size_t>(i)].ReadAs.c_str(),
                    results[static_cast<size_t>(i)].Language.c_str());
    }
  }
  // A single failed input gets no summary, since its own messages already name it; the exit status
  // still tells.
  if (failed > 0 && files > 1) {
    std::fprintf(stderr, "quilldeck-cli: %d of %d files failed:\n", failed, files);
    for (int i = 0; i < files; ++i) {
      const auto& r = results[static_cast<size_t>(i)];
      // Prefixed repeats the indented file name before the lines of a reason that spans several.
      if (!r.Ok)
        std::fputs(Prefixed("  " + options.Files[static_cast<size_t>(i)] + ": ", r.Reason).c_str(), stderr);
    }
  }
  return failed > 0 ? kExitFailed : kExitOk;
}

// Chooses the form from the first word, and for the named one fills a ConvertOptions through CLI11
// and hands it to RunConvert. The batch form is settled before CLI11 sees the arguments, because a
// batch value such as a negative offset would look like an option to it.
int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The first word decides: convert and options are the named form, whatever follows them.
  const bool named_form = !args.empty() && (args[0] == "convert" || args[0].starts_with("-"));
  // An empty command line comes this way too. When DecideMode returns no parameters, the usage
  // text is printed and the status is 2.
  if (!named_form) {
    if (auto params = DecideMode(args)) return RunUnattended(*params);
    std::fprintf(stderr, "Usage:\n%s\n%s", kForms, kExitCodes);
    return kExitUsage;
  }

  CLI::App app{
      "Quilldeck turns text subtitles (SRT, WebVTT, frame-based TXT/SUB) into DVD VobSub subtitles "
      "(.idx/.sub).",
      "quilldeck-cli"};
  app.set_version_flag("--version", std::string("quilldeck-cli ") + QUILLDECK_VERSION);
  // Options alone are not enough: without the convert subcommand parsing throws, and the handler
  // below returns status 2.
  app.require_subcommand(1);
  app.footer(std::string("Forms:\n") + kForms + "\n" + kExitCodes);
  // CLI11 keeps references to these members and writes to them during parse, so o must outlive it.
  // capture_default_str reads their values at registration, so the defaults have to be in place by
  // then.
  ConvertOptions o;
  CLI::App* convert = app.add_subcommand(
      "convert", "Convert subtitle files into VobSub pairs (or Blu-ray SUP / BDN XML) beside them");
  convert
      ->add_option(
          "FILE", o.Files,
          "SRT, WebVTT, frame-based TXT/SUB, MPL2, SubViewer, SSA/ASS, SAMI or TTML subtitle files; - reads "
          "standard input (with -o)")
      ->required();
  convert->add_option("-o,--output", o.Output,
                      "Name of the pair NAME.idx and NAME.sub: for a single input, or the merged pair");
  convert->add_option("--output-dir", o.OutputDir, "Write the files here instead of beside each subtitle");
  // The parser takes any text here, because the rates allowed depend on --format; RunConvert
  // interprets it once the format is known.
  convert
      ->add_option("--fps", o.Fps,
                   "Frame rate: 23.976, 24, 25 (PAL 720x576), 29.97 or 30; for Blu-ray also 50 or 59.94")
      ->capture_default_str();
  convert
      ->add_option(
          "--format", o.Format,
          "vobsub (NAME.idx and NAME.sub), sup (Blu-ray NAME.sup; also chosen by -o NAME.sup) or bdn "
          "(BDN XML and PNGs in the folder NAME.bdn)")
      ->check(CLI::IsMember({"vobsub", "sup", "bdn"}));
  // Zero is not in the list, so RunConvert can read it as "not given".
  convert
      ->add_option(
          "--resolution", o.Resolution,
          "Blu-ray frame: 1080 (default), 720, 576 or 480 lines. Sizes, offsets, overlap and outline "
          "are given for the 576-line frame and scale with the frame height")
      ->check(CLI::IsMember({1080, 720, 576, 480}));
  convert
      ->add_option("--lang", o.Lang,
                   "Language code of the subtitle stream, e.g. en, el, de; with several files one per file "
                   "(en,el). Without it a name like movie.en.srt gives the language, else the text's script "
                   "where it names one (Greek, Hebrew, Thai, Korean, Japanese kana, Georgian, Armenian), "
                   "else en; -v says which")
      ->capture_default_str();
  convert->add_option("--font", o.Font, "Font family")->capture_default_str();
  convert->add_option("--size", o.Size, "Font size in points")
      ->capture_default_str()
      ->check(CLI::Range(0, 500));
  convert->add_flag("--bold", o.Bold, "Bold text");
  convert->add_flag("--italic", o.Italic, "Italic text");
  convert->add_flag("--underline", o.Underline, "Underlined text");
  convert->add_flag("--strikeout", o.StrikeOut, "Struck-out text");
  convert->add_flag("--no-wrap", o.NoWrap, "Refuse rows too wide for the frame instead of wrapping them");
  convert
      ->add_option("--charset", o.Charset,
                   "Character set number (0 ANSI, 1 default, 161 Greek, 204 Cyrillic...)")
      ->capture_default_str();
  convert->add_option("--align", o.Align, "center, left or right")->capture_default_str();
  convert->add_option("--offset", o.Offset, "Pixels the text is raised above its base position (-20..520)")
      ->capture_default_str();
  convert
      ->add_option("--overlap", o.Overlap, "Pixels the second row is pulled into the first (-14..10, even)")
      ->capture_default_str();
  convert->add_option("--outline", o.Outline, "Outline reach in pixels: 2, 3 or 4")->capture_default_str();
  convert->add_option("--text-color", o.TextColor,
                      "Text colour: index or RRGGBB from the active list (default 2)");
  convert->add_option("--outline-color", o.OutlineColor, "Outline colour: index or RRGGBB (default 0)");
  convert->add_option("--antialias-color", o.AntialiasColor, "Antialias colour: index or RRGGBB (default 1)");
  convert->add_option("--method", o.Method, "Palette: pc (players, Matroska), dvd, both or safe")
      ->capture_default_str();
  // The range starts at 1, which leaves zero free to mean one job per core in RunConvert.
  convert->add_option("-j,--jobs", o.Jobs, "Files converted at once (default: number of cores)")
      ->check(CLI::Range(1, 256));
  convert->add_flag("-v,--verbose", o.Verbose,
                    "Print each written index file, and the form and encoding read");
  convert->add_flag("-q,--quiet", o.Quiet, "No progress and no warnings; only the messages of failed files");
  convert->add_flag("--merge", o.Merge,
                    "All files as the streams of one pair -o NAME (up to 32), in the order given");
  convert->add_flag("--forced", o.Forced,
                    "Forced subtitles (also for a file named like movie.forced.srt): shown even with "
                    "subtitles off");
  convert->add_option("--aspect", o.Aspect, "4:3, or 16:9 for an anamorphic frame (text drawn 3/4 as wide)")
      ->check(CLI::IsMember({"4:3", "16:9"}))
      ->capture_default_str();
  convert->add_flag("--palette-file", o.PaletteFile,
                    "Also write NAME.palette.yuv, the palette for dvdauthor -p");
  convert->add_option("--encoding", o.Encoding,
                      "Read the subtitles in this encoding (e.g. windows-1251, GBK)");
  convert->add_flag("--strict", o.Strict, "A subtitle the reader would skip or change is an error");
  convert->add_flag("--design-reader", o.DesignReader, "Read with the exact SRT and frame-based readers");
  // These numbers are the indices the colour options take, and the active list follows --method:
  // index 2 is white in the standard list but FFE614 with safe.
  convert->footer(std::string("Standard colours: 0 black, 1 grey, 2 white, 3 maroon, 4 green, 5 olive, 6 "
                              "navy, 7 purple, 8 teal,\n"
                              "9 silver, 10 red, 11 lime, 12 yellow, 13 fuchsia, 14 aqua. With --method "
                              "safe: 0 001E00, 1 7F7F7F,\n"
                              "2 FFE614, 3 50821E, 4 FFC8FF, 5 1D500F, 6 003700.\n") +
                  kMethodAdvice + kExitCodes);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive here as well, since CLI11 reports them as exceptions with exit
    // code 0. exit prints the text and returns the code; CLI11's various error codes are folded
    // into 2, as kExitCodes promises.
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // The value of o.Lang cannot show whether it was typed or is the default, but the count can. The
  // difference matters because only without --lang may the file name or the text decide.
  o.LangGiven = convert->count("--lang") > 0;
  return RunConvert(o);
}

}  // namespace
}  // namespace quilldeck

int main(int argc, char** argv) {
  // Catches what the narrower handlers let through, such as an exception in RunMerge that is not
  // an Error. Uncaught, it would terminate the program without this message and status; the 1
  // equals kExitFailed.
  try {
    return quilldeck::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quilldeck-cli: %s\n", e.what());
    return 1;
  }
}
