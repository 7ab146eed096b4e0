#include "vobsub/merged_pair.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "job/convert_options.h"
#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"
#include "subtitle/script_language.h"
#include "vobsub/conversion_session.h"
#include "vobsub/convertible_check.h"
#include "vobsub/index_file.h"
#include "vobsub/palette.h"
#include "vobsub/ps_packer.h"
#include "vobsub/vobsub_writer.h"

namespace quilldeck {
namespace {

constexpr std::string_view kForcedPart = "forced";

// ISO 639-2 has a second, bibliographic code for these languages of the list; ICU gives the other one.
constexpr std::pair<std::string_view, std::string_view> kBibliographicCodes[] = {
    {"alb", "sq"}, {"arm", "hy"}, {"baq", "eu"}, {"bur", "my"}, {"chi", "zh"}, {"cze", "cs"}, {"dut", "nl"},
    {"fre", "fr"}, {"geo", "ka"}, {"ger", "de"}, {"gre", "el"}, {"ice", "is"}, {"mac", "mk"}, {"mao", "mi"},
    {"may", "ms"}, {"per", "fa"}, {"rum", "ro"}, {"slo", "sk"}, {"tib", "bo"}, {"wel", "cy"},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The parts of a file name between its title and its extension, nearest the extension first.
std::vector<std::string> NameParts(std::string_view file_name) {
  const std::string name = std::filesystem::path(file_name).filename().string();
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
    parts.push_back(Lower(std::string_view(name).substr(start, dot - start)));
    start = dot + 1;
  }
  // parts[0] is the title; what follows the last dot (the extension) was never added.
  if (!parts.empty()) parts.erase(parts.begin());
  std::reverse(parts.begin(), parts.end());
  return parts;
}

// The list entry's name: its letters after the code ("el GREEK" -> "greek", "fa PERSIAN (farsi)" ->
// "persian").
std::string EntryName(std::string_view entry) {
  std::string name;
  for (size_t i = 3; i < entry.size() && std::isalpha(static_cast<unsigned char>(entry[i])); ++i)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(entry[i])));
  return name;
}

int LanguageOfPart(const std::string& part) {
  const auto list = LanguageList();
  std::string two_letter;
  if (part.size() == 2) {
    two_letter = part;
  } else if (part.size() == 3) {
    for (const auto& [bibliographic, code] : kBibliographicCodes) {
      if (part == bibliographic) two_letter = code;
    }
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string_view code = list[i].substr(0, 2);
    const bool match = code == two_letter ||
                       (part.size() == 3 && part == LanguageTerminologyCode(static_cast<int>(i))) ||
                       (part.size() > 3 && part == EntryName(list[i]));
    if (match) return static_cast<int>(i);
  }
  return -1;
}

// A unit waiting for its turn in the .sub file: which line of which stream, from when, for how long.
struct PendingLine {
  double StartMs = 0;
  double DurationMs = 0;
  int Index = 0;  // 1-based line of the stream's subtitle
};

// What the reader and the width check say about one stream's file, with the file's name before it.
class StreamFeedback final : public UserFeedback {
 public:
  StreamFeedback(UserFeedback& inner, const std::string& file_name)
      : inner_(inner), prefix_(file_name + ": ") {}
  void ShowMessage(std::string_view text) override { inner_.ShowMessage(prefix_ + std::string(text)); }
  void ShowError(std::string_view text) override { inner_.ShowError(prefix_ + std::string(text)); }

 private:
  UserFeedback& inner_;
  std::string prefix_;
};

}  // namespace

int LanguageFromFileName(std::string_view file_name) {
  for (const std::string& part : NameParts(file_name)) {
    if (part == kForcedPart) continue;
    if (const int language = LanguageOfPart(part); language >= 0) return language;
  }
  return -1;
}

bool ForcedFromFileName(std::string_view file_name) {
  const auto parts = NameParts(file_name);
  return std::find(parts.begin(), parts.end(), kForcedPart) != parts.end();
}

StreamSource StreamSourceOf(const std::string& file_name, int language, bool forced) {
  return {file_name, language >= 0 ? language : LanguageFromFileName(file_name),
          forced || ForcedFromFileName(file_name)};
}

std::string WriteMergedPair(const ConversionSettings& settings, std::span<const StreamSource> sources,
                            const std::string& output_base, UserFeedback& feedback, Renderer& renderer) {
  if (sources.empty()) throw InputError("No subtitle file to merge");
  if (sources.size() > static_cast<size_t>(kMaxSubPictureStreams)) {
    throw InputError("A VobSub pair holds at most " + std::to_string(kMaxSubPictureStreams) + " streams; " +
                     std::to_string(sources.size()) + " files were given");
  }
  const PairNames names = PairNamesOf(output_base);
  for (const StreamSource& source : sources) {
    for (const std::string* out : {&names.Idx, &names.Sub, &names.Help, &names.Palette}) {
      if (SameFile(*out, source.FileName))
        throw InputError("The output \"" + *out + "\" would overwrite the subtitle file itself");
    }
  }

  // Every stream is read and checked before anything is written.
  std::vector<std::unique_ptr<StreamFeedback>> stream_feedback;
  std::vector<std::unique_ptr<ConversionSession>> streams;
  std::vector<std::vector<PendingLine>> pending(sources.size());
  int total = 0;
  std::string shortened;
  for (size_t n = 0; n < sources.size(); ++n) {
    const StreamSource& source = sources[n];
    auto& said = *stream_feedback.emplace_back(std::make_unique<StreamFeedback>(feedback, source.FileName));
    auto& session = *streams.emplace_back(std::make_unique<ConversionSession>(said, renderer));
    session.Flags.CommandLineMode = true;
    session.Settings = settings;
    if (source.Language >= 0) session.Settings.SelectLanguage(source.Language);
    session.Settings.Forced = source.Forced;
    bool loaded = false;
    try {
      loaded = session.LoadSubtitleFile(source.FileName);
    } catch (const FileError& e) {
      throw FileError(source.FileName + ": " + e.what(), e.path(), e.error_code());
    }
    if (loaded && source.Language < 0) {
      // No language given or named: the one its text's script names, as for a file converted alone.
      const ScriptLanguage found = LanguageFromScript(*session.CurrentSubtitle());
      if (!found.Code.empty()) session.Settings.SelectLanguage(LanguageIndex(std::string(found.Code)));
    }
    if (loaded) session.CheckLoadedSubtitle();
    if (!session.Flags.SubtitleReady) {
      const char* why = !loaded                                   ? "not loaded"
                        : session.CurrentSubtitle()->Count() == 0 ? "no subtitle lines"
                                                                  : "a line is too wide";
      throw InputError(source.FileName + ": " + why + "; nothing was written");
    }
    // The units go out by start time, and a line overlapping the next is cut by the next in time, so
    // that a file listed out of order gives the same stream as the same file in order.
    const TSubtitle& subtitle = *session.CurrentSubtitle();
    auto& lines = pending[n];
    std::vector<double> ends(static_cast<size_t>(subtitle.Count()) + 1);
    for (int i = 1; i <= subtitle.Count(); ++i) {
      lines.push_back({static_cast<double>(subtitle.GetLine(i).StartMs), 0, i});
      ends[static_cast<size_t>(i)] = subtitle.GetLine(i).EndMs;
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PendingLine& a, const PendingLine& b) { return a.StartMs < b.StartMs; });
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::optional<double> next =
          k + 1 < lines.size() ? std::optional(lines[k + 1].StartMs) : std::nullopt;
      const double wanted_ms =
          ConversionSession::DurationMs(lines[k].StartMs, ends[static_cast<size_t>(lines[k].Index)], next);
      // A display time a unit cannot hold is cut to fit, never wrapped, and said.
      lines[k].DurationMs = ClampDisplayMs(wanted_ms);
      if (lines[k].DurationMs != wanted_ms) {
        shortened += (shortened.empty() ? "" : "\r\n") + source.FileName + ": " +
                     ShortenedDisplayNote(subtitle.GetLine(lines[k].Index), lines[k].Index, wanted_ms,
                                          lines[k].DurationMs);
      }
    }
    total += subtitle.Count();
  }

  const DrawingColors colors = DrawingColorsOf(settings);
  std::vector<VobSubStream> stream_sections;
  for (size_t n = 0; n < sources.size(); ++n)
    stream_sections.push_back({streams[n]->Settings.LanguageCode(), sources[n].Forced});
  VobSubWriter pair(names, IndexHeaderCommon(settings), std::move(stream_sections), PaletteEntries(colors));
  std::vector<size_t> next(sources.size(), 0);
  for (int done = 0; done < total; ++done) {
    feedback.SetProgress(done, total - 1);
    // The stream whose next unit starts first; on a tie the stream given first.
    size_t n = sources.size();
    for (size_t k = 0; k < sources.size(); ++k) {
      if (next[k] == pending[k].size()) continue;
      if (n == sources.size() || pending[k][next[k]].StartMs < pending[n][next[n]].StartMs) n = k;
    }
    const PendingLine& line = pending[n][next[n]++];
    try {
      streams[n]->WriteLine(pair, line.Index, line.StartMs, line.DurationMs, colors, static_cast<int>(n));
    } catch (const UnitTooLargeError& e) {
      throw InputError(sources[n].FileName + ", line " + std::to_string(line.Index) +
                       " cannot be stored: " + e.what());
    }
  }
  pair.Finish();
  pair.WriteHelp(settings.PaletteFile);
  if (!shortened.empty()) feedback.ShowMessage(shortened);
  return names.Idx;
}

}  // namespace quilldeck
