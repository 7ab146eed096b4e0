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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_heap.h"
#include "job/command_line.h"
#include "job/conversion_settings.h"
#include "job/errors.h"
#include "job/number_text.h"
#include "job/user_feedback.h"
#include "render/cpu_features.h"
#include "render/font_match.h"
#include "render/text_engine.h"
#include "vobsub/conversion_session.h"

namespace quilldeck {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage:\n"
    "  quilldeck-cli convert FILE... [options]     convert subtitles (see quilldeck-cli convert --help)\n"
    "  quilldeck-cli SUBTITLE FONT CHARSET STYLE SIZE ALIGN OFFSET OVERLAP OUTLINE\n"
    "                ANTIALIAS OUTLINE_COLOR TEXT_COLOR LANGUAGE FPS METHOD\n"
    "                                                one unattended run with the fifteen parameters of a\n"
    "                                                batch line (font name with '_' for blanks; lists by "
    "index)\n"
    "  quilldeck-cli --help | --version\n";

// Messages may hold CR LF (the texts the window shows in its boxes); on a terminal each becomes a line break.
std::string ToLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::mutex g_stderr_mutex;

// Progress of all files on one stderr line, drawn only when stderr is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(int files) : enabled_(isatty(STDERR_FILENO) == 1), files_(files) {}

  void Update(int file_index, int position, int maximum) {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    auto& p = progress_[file_index];
    p = {position, maximum};
    Draw(false);
  }
  void FileDone() {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    ++done_;
    Draw(true);
  }
  void Finish() {
    if (!enabled_ || !drawn_) return;
    std::lock_guard lock(g_stderr_mutex);
    std::fputs("\r\033[K", stderr);
  }
  // Clears the line before a message is printed; the next update draws it again.
  void Clear() {
    if (enabled_ && drawn_) std::fputs("\r\033[K", stderr);
  }
  bool enabled() const { return enabled_; }

 private:
  void Draw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    double fraction = done_;
    for (const auto& [index, p] : progress_) {
      if (p.second > 0) fraction += std::min(1.0, double(p.first) / (p.second + 1));
    }
    fraction = std::min(1.0, fraction / std::max(1, files_));
    constexpr int kBarWidth = 30;
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    std::lock_guard lock(g_stderr_mutex);
    std::fprintf(stderr, "\r[%s] %3d%%  %d/%d files", bar.c_str(), static_cast<int>(fraction * 100), done_,
                 files_);
    std::fflush(stderr);
    drawn_ = true;
  }

  bool enabled_;
  int files_;
  int done_ = 0;
  bool drawn_ = false;
  std::mutex mutex_;
  std::map<int, std::pair<int, int>> progress_;
  std::chrono::steady_clock::time_point last_draw_{};
};

// Every message of a conversion goes to stderr as its own line(s), prefixed with the file in a batch.
class StderrFeedback final : public UserFeedback {
 public:
  StderrFeedback(std::string prefix, ProgressLine* progress = nullptr, int file_index = 0)
      : prefix_(std::move(prefix)), progress_(progress), file_index_(file_index) {}

  void ShowMessage(std::string_view text) override {
    std::lock_guard lock(g_stderr_mutex);
    if (progress_ != nullptr) progress_->Clear();
    std::string lines = ToLines(text);
    std::fprintf(stderr, "%s%s\n", prefix_.c_str(), lines.c_str());
    std::fflush(stderr);
  }
  void SetProgress(int position, int maximum) override {
    if (progress_ != nullptr) progress_->Update(file_index_, position, maximum);
  }

 private:
  std::string prefix_;
  ProgressLine* progress_;
  int file_index_;
};

// The unattended run of the fifteen parameters: apply, load, check, refill the colours, generate.
int RunUnattended(const CommandLineParameters& params) {
  StderrFeedback feedback("");
  ConversionSession session(feedback);
  session.Flags.CommandLineMode = true;
  try {
    ApplyFirstPortion(params, session.Settings);
  } catch (const Error& e) {
    feedback.ShowError(e.what());
    return kExitUsage;
  }
  try {
    if (!session.LoadSubtitleFile(session.Settings.SubtitleFileName)) return kExitFailed;
  } catch (const FileError& e) {
    feedback.ShowError(session.Settings.SubtitleFileName + ": " + e.what());
    return kExitFailed;
  } catch (const Error& e) {
    feedback.ShowError(e.what());
    return kExitFailed;
  }
  session.CheckLoadedSubtitle();
  session.Settings.RefreshColorBoxes();
  try {
    ApplySecondPortion(params, session.Settings);
  } catch (const Error& e) {
    // A colour index that is not a whole number stops the run like any other bad parameter.
    feedback.ShowError(e.what());
    return kExitUsage;
  }
  session.ButtonGenerateClick();
  return session.LastOutcome() == RunOutcome::kCompleted ? kExitOk : kExitFailed;
}

// Options of the friendly form, as users think of them.
struct ConvertOptions {
  std::vector<std::string> files;
  std::string fps = "25.000";
  std::string lang = "el";
  std::string font = "Arial";
  int size = 20;
  bool bold = false, italic = false, underline = false, strikeout = false;
  bool no_wrap = false;
  int charset = 1;
  std::string align = "center";
  int offset = 30;
  int overlap = -4;
  int outline = 3;
  std::string text_color, outline_color, antialias_color;
  std::string method = "both";
  std::string output_dir;
  int jobs = 0;
  bool verbose = false;
  std::string render_mode = "dilation";
  std::string simd = "auto";
};

int IndexOf(std::span<const std::string_view> list, std::string_view text) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// A colour option: an index in the active list, or RRGGBB of one of its colours.
int ColorIndex(const ColorBox& box, const std::string& text, const char* option) {
  const auto items = box.Items();
  if (auto index = TryParseInt32(text); index && text.size() <= 2) {
    if (*index >= 0 && *index < static_cast<int>(items.size())) return *index;
  } else if (text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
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
  throw InputError(std::string(option) + " " + text + " is not in the " + (box.Safe ? "safe" : "standard") +
                   " colour list (" + choices + ")");
}

// Turns the options into settings; throws InputError for a value outside its list.
ConversionSettings SettingsFromOptions(const ConvertOptions& o) {
  ConversionSettings s;
  s.ResetToDefaults();
  const int fps = IndexOf(FpsList(), o.fps);
  if (fps < 0) {
    throw InputError("--fps " + o.fps + " is not one of 23.976, 24.000, 25.000, 29.970, 30.000");
  }
  s.SelectFps(fps);
  int lang = -1;
  for (size_t i = 0; i < LanguageList().size() && lang < 0; ++i) {
    if (LanguageList()[i].substr(0, 2) == o.lang || LanguageList()[i] == o.lang) lang = static_cast<int>(i);
  }
  if (lang < 0) throw InputError("--lang " + o.lang + " is not a known two-letter language code");
  s.SelectLanguage(lang);
  s.FontName = o.font;
  s.FontSize = o.size;
  s.FontStyle = (o.bold ? kStyleBold : 0) | (o.italic ? kStyleItalic : 0) |
                (o.underline ? kStyleUnderline : 0) | (o.strikeout ? kStyleStrikeOut : 0);
  s.SetFontCharset(o.charset);
  s.WrapRows = !o.no_wrap;
  const int align = IndexOf(AlignList(), o.align);
  if (align < 0) throw InputError("--align " + o.align + " is not one of center, left, right");
  s.SelectAlign(align);
  s.SetOffset(o.offset);
  s.SetOffsetOr(o.overlap);
  const int outline = IndexOf(OutlineWidthList(), std::to_string(o.outline));
  if (outline < 0) throw InputError("--outline " + std::to_string(o.outline) + " is not one of 2, 3, 4");
  s.SelectOutlineWidth(outline);
  static const std::map<std::string, int> kMethods = {
      {"pc", kMethodPc}, {"dvd", kMethodDvd}, {"both", kMethodPcDvd}, {"safe", kMethodPcDvdSafe},
      {"0", kMethodPc},  {"1", kMethodDvd},   {"2", kMethodPcDvd},    {"3", kMethodPcDvdSafe}};
  const auto method = kMethods.find(o.method);
  if (method == kMethods.end())
    throw InputError("--method " + o.method + " is not one of pc, dvd, both, safe");
  s.Method = method->second;
  s.RefreshColorBoxes();
  if (!o.antialias_color.empty())
    s.SelectColorAntialias(ColorIndex(s.ColorAntialias, o.antialias_color, "--antialias-color"));
  if (!o.outline_color.empty())
    s.SelectColorOutline(ColorIndex(s.ColorOutline, o.outline_color, "--outline-color"));
  if (!o.text_color.empty()) s.SelectColorText(ColorIndex(s.ColorText, o.text_color, "--text-color"));
  return s;
}

struct FileResult {
  bool ok = false;
  std::string reason;
};

FileResult ConvertOne(TextEngine& engine, const ConversionSettings& settings, RenderMode mode,
                      const std::string& file, const std::string& output_dir, bool several,
                      ProgressLine& progress, int index) {
  StderrFeedback feedback(several ? file + ": " : "", &progress, index);
  ConversionSession session(feedback, engine);
  session.Flags.CommandLineMode = true;
  session.Settings = settings;
  session.Mode = mode;
  session.OutputDir = output_dir;
  try {
    if (!session.LoadSubtitleFile(file)) return {false, "not loaded"};
  } catch (const FileError& e) {
    feedback.ShowError(file + ": " + e.what());
    return {false, e.what()};
  } catch (const Error& e) {
    feedback.ShowError(e.what());
    return {false, e.what()};
  }
  session.CheckLoadedSubtitle();
  if (!session.Flags.SubtitleReady) return {false, "a line is too wide"};
  session.ButtonGenerateClick();
  switch (session.LastOutcome()) {
    case RunOutcome::kCompleted:
      return {true, session.OutputName(".idx")};
    case RunOutcome::kFailed:
      return {false, session.LastError()};
    default:
      return {false, "refused"};
  }
}

int RunConvert(const ConvertOptions& options) {
  ConversionSettings settings;
  try {
    settings = SettingsFromOptions(options);
  } catch (const Error& e) {
    std::fprintf(stderr, "quilldeck-cli: %s\n", e.what());
    return kExitUsage;
  }
  if (!options.output_dir.empty() && !std::filesystem::is_directory(options.output_dir)) {
    std::fprintf(stderr, "quilldeck-cli: --output-dir %s is not a folder\n", options.output_dir.c_str());
    return kExitUsage;
  }
  const RenderMode mode =
      options.render_mode == "repeated" ? RenderMode::kRepeatedDraws : RenderMode::kDilation;
  PreferPortablePaths(options.simd == "portable");
  const int files = static_cast<int>(options.files.size());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int jobs =
      std::clamp(options.jobs > 0 ? options.jobs : static_cast<int>(cores), 1, std::max(1, files));
  const bool several = files > 1;

  ProgressLine progress(files);
  std::vector<FileResult> results(static_cast<size_t>(files));
  std::atomic<int> next{0};
  auto worker = [&] {
    const HeapFiller heap = PrepareThreadHeapForBulkWork();
    // One engine per worker: its font, glyphs and shaped rows serve every file the worker converts.
    TextEngine engine;
    for (int i = next++; i < files; i = next++) {
      results[static_cast<size_t>(i)] =
          ConvertOne(engine, settings, mode, options.files[static_cast<size_t>(i)], options.output_dir,
                     several, progress, i);
      progress.FileDone();
    }
  };
  std::vector<std::jthread> pool;
  for (int j = 1; j < jobs; ++j) pool.emplace_back(worker);
  worker();
  pool.clear();
  progress.Finish();

  int failed = 0;
  for (const auto& r : results) failed += r.ok ? 0 : 1;
  if (options.verbose) {
    for (int i = 0; i < files; ++i) {
      if (results[static_cast<size_t>(i)].ok)
        std::printf("%s -> %s\n", options.files[static_cast<size_t>(i)].c_str(),
                    results[static_cast<size_t>(i)].reason.c_str());
    }
  }
  if (failed > 0) {
    if (several) {
      std::fprintf(stderr, "quilldeck-cli: %d of %d files failed:\n", failed, files);
      for (int i = 0; i < files; ++i) {
        const auto& r = results[static_cast<size_t>(i)];
        if (!r.ok)
          std::fprintf(stderr, "  %s: %s\n", options.files[static_cast<size_t>(i)].c_str(),
                       ToLines(r.reason).c_str());
      }
    }
    return kExitFailed;
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto params = DecideMode(args)) return RunUnattended(*params);
  const bool named_form = !args.empty() && (args[0] == "convert" || args[0].starts_with("-"));
  if (!named_form) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }

  CLI::App app{
      "Quilldeck turns text subtitles (SRT, frame-based TXT/SUB) into DVD VobSub subtitles (.idx/.sub).",
      "quilldeck-cli"};
  app.set_version_flag("--version", std::string("quilldeck-cli ") + QUILLDECK_VERSION);
  app.require_subcommand(1);
  ConvertOptions o;
  CLI::App* convert = app.add_subcommand("convert", "Convert subtitle files into VobSub pairs beside them");
  convert->add_option("FILE", o.files, "SRT, TXT or SUB subtitle files")
      ->required()
      ->check(CLI::ExistingFile);
  convert->add_option("--fps", o.fps, "Frame rate: 23.976, 24.000, 25.000 (PAL 720x576), 29.970, 30.000")
      ->capture_default_str();
  convert->add_option("--lang", o.lang, "Language code of the subtitle stream, e.g. en, el, de")
      ->capture_default_str();
  convert->add_option("--font", o.font, "Font family")->capture_default_str();
  convert->add_option("--size", o.size, "Font size in points")
      ->capture_default_str()
      ->check(CLI::Range(0, 500));
  convert->add_flag("--bold", o.bold, "Bold text");
  convert->add_flag("--italic", o.italic, "Italic text");
  convert->add_flag("--underline", o.underline, "Underlined text");
  convert->add_flag("--strikeout", o.strikeout, "Struck-out text");
  convert->add_flag("--no-wrap", o.no_wrap, "Refuse rows too wide for the frame instead of wrapping them");
  convert
      ->add_option("--charset", o.charset,
                   "Character set number (0 ANSI, 1 default, 161 Greek, 204 Cyrillic...)")
      ->capture_default_str();
  convert->add_option("--align", o.align, "center, left or right")->capture_default_str();
  convert->add_option("--offset", o.offset, "Pixels the text is raised above its base position (-20..520)")
      ->capture_default_str();
  convert
      ->add_option("--overlap", o.overlap, "Pixels the second row is pulled into the first (-14..10, even)")
      ->capture_default_str();
  convert->add_option("--outline", o.outline, "Outline reach in pixels: 2, 3 or 4")->capture_default_str();
  convert->add_option("--text-color", o.text_color,
                      "Text colour: index or RRGGBB from the active list (default 2)");
  convert->add_option("--outline-color", o.outline_color, "Outline colour: index or RRGGBB (default 0)");
  convert->add_option("--antialias-color", o.antialias_color,
                      "Antialias colour: index or RRGGBB (default 1)");
  convert->add_option("--method", o.method, "Palette: pc, dvd, both (recommended) or safe")
      ->capture_default_str();
  convert->add_option("--output-dir", o.output_dir, "Write the files here instead of beside each subtitle");
  convert->add_option("-j,--jobs", o.jobs, "Files converted at once (default: number of cores)")
      ->check(CLI::Range(1, 256));
  convert->add_flag("-v,--verbose", o.verbose, "Print each written index file on stdout");
  // The literal repeated drawing of the rings: the same bytes, many times slower. Kept for checking the
  // fast path and for the benchmarks, so it stays out of the help.
  convert->add_option("--render-mode", o.render_mode, "dilation (default) or repeated")
      ->check(CLI::IsMember({"dilation", "repeated"}))
      ->group("");
  // The portable code in place of the AVX-512 forms: the same bytes, for the benchmarks' comparison and
  // as a way out should a processor misreport what it has.
  convert->add_option("--simd", o.simd, "auto (default) or portable")
      ->check(CLI::IsMember({"auto", "portable"}))
      ->group("");
  convert->footer(
      "Standard colours: 0 black, 1 grey, 2 white, 3 maroon, 4 green, 5 olive, 6 navy, 7 purple, 8 teal,\n"
      "9 silver, 10 red, 11 lime, 12 yellow, 13 fuchsia, 14 aqua. With --method safe: 0 001E00, 1 7F7F7F,\n"
      "2 FFE614, 3 50821E, 4 FFC8FF, 5 1D500F, 6 003700.\n"
      "Exit status: 0 all converted, 1 some file failed, 2 bad options.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  return RunConvert(o);
}

}  // namespace
}  // namespace quilldeck

int main(int argc, char** argv) {
  quilldeck::PrepareHeapForBulkWork();
  // Reading fontconfig's configuration costs more than converting a short file; its answers are
  // remembered for as long as nothing they depend on changes.
  quilldeck::SetFontMatchCacheFile(quilldeck::DefaultFontMatchCacheFile("quilldeck-cli"));
  try {
    return quilldeck::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quilldeck-cli: %s\n", e.what());
    return 1;
  }
}
