/*
 * Builds a shell line for a conversion job and appends it to a batch script. ButtonBatchClick
 * checks the job flags, settles the file name once and keeps it in file_name_, then passes a copy
 * of the settings with an absolute subtitle path to BatchLine. BatchLine chooses between the
 * fifteen positional words and the `convert` options and quotes each word. The confirmation is
 * shown only after AppendBatchLine has returned without throwing.
 */
#include "job/batch_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <vector>

#include "job/command_line.h"
#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"

namespace quilldeck {
namespace {

constexpr std::string_view kProgram = "quilldeck-cli";
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kShellFirstLine = "#!/bin/sh\n";

constexpr std::string_view kNoSubtitleMessage = "Load a Srt/Sub/Txt";
constexpr std::string_view kTooWideMessage = "Please use smaller fonts.";
constexpr std::string_view kJobAddedMessage = "Job added to Batch file: ";

// The fifteen parameters, written from the position list the unattended run reads.
std::vector<std::string> FifteenParameterWords(const ConversionSettings& s) {
  const auto texts = ParameterTexts(s);
  return {texts.begin(), texts.end()};
}

// The same job as `convert` options, for a job that needs more than the fifteen parameters carry.
std::vector<std::string> ConvertWords(const ConversionSettings& s) {
  std::vector<std::string> words = {"convert", s.SubtitleFileName,    "--font",    s.FontName,
                                    "--size",  IntToText(s.FontSize), "--charset", IntToText(s.FontCharset)};
  const auto add = [&words](std::string_view option, std::string value) {
    words.emplace_back(option);
    words.push_back(std::move(value));
  };
  // A list setting with no entry chosen gives empty text, and its option is left out rather than
  // written with an empty value.
  if (!s.FpsText().empty()) add("--fps", std::string(s.FpsText()));
  if (!s.LanguageText().empty()) add("--lang", s.LanguageCode());
  for (const auto& [bit, flag] :
       {std::pair{kStyleBold, "--bold"}, std::pair{kStyleItalic, "--italic"},
        std::pair{kStyleUnderline, "--underline"}, std::pair{kStyleStrikeOut, "--strikeout"}}) {
    // The style is a sum of bits, so 5 gives both --bold and --underline.
    if (s.FontStyle & bit) words.emplace_back(flag);
  }
  if (!s.AlignText().empty()) add("--align", std::string(s.AlignText()));
  add("--offset", IntToText(s.Offset));
  add("--overlap", IntToText(s.OffsetOr));
  // This is the width in pixels, not the list index that the fifteen parameters carry: index 1 is
  // written as 3.
  if (s.OutlineWidthPixels() > 0) add("--outline", IntToText(s.OutlineWidthPixels()));
  constexpr std::array<std::string_view, 4> kMethodWords = {"pc", "dvd", "both", "safe"};
  // The words stand in the order of the method numbers. Method -1 has no word, so the option is
  // left out.
  if (s.Method >= 0 && s.Method < 4) add("--method", std::string(kMethodWords[s.Method]));
  // Indices in the method's list, as the fifteen parameters give them.
  if (s.ColorText.ItemIndex >= 0) add("--text-color", IntToText(s.ColorText.ItemIndex));
  if (s.ColorOutline.ItemIndex >= 0) add("--outline-color", IntToText(s.ColorOutline.ItemIndex));
  if (s.ColorAntialias.ItemIndex >= 0) add("--antialias-color", IntToText(s.ColorAntialias.ItemIndex));
  if (!s.TolerantReader) words.emplace_back("--design-reader");
  // The encoding belongs to the tolerant reader, so it is not written beside --design-reader.
  if (s.TolerantReader && !s.Encoding.empty()) add("--encoding", s.Encoding);
  // Wrapping is on in `convert` unless told otherwise, so the off state is the one that has to be
  // written.
  if (!s.WrapRows) words.emplace_back("--no-wrap");
  if (s.Forced) words.emplace_back("--forced");
  if (s.Anamorphic) add("--aspect", "16:9");
  if (s.PaletteFile) words.emplace_back("--palette-file");
  // VobSub needs neither option, as the resolution is that of a Blu-ray frame.
  if (s.OutputFormat != kOutputVobSub) {
    add("--format", s.OutputFormat == kOutputSup ? "sup" : "bdn");
    add("--resolution", IntToText(s.Resolution));
  }
  return words;
}

std::string WithSeparator(std::string_view dir) {
  std::string result(dir);
  // An empty directory stays empty: a lone "/" would name the program in the root directory.
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

// One shell word that the shell takes literally: inside single quotes nothing is special, and a single
// quote itself is closed, escaped and reopened.
std::string ShellQuoted(std::string_view word) {
  // For example, it's becomes 'it'\''s'. An empty word becomes '', which the shell still passes as
  // an argument, so the words after it keep their positions.
  std::string result = "'";
  for (char c : word) {
    if (c == '\'') {
      result += "'\\''";
    } else {
      result += c;
    }
  }
  result += '\'';
  return result;
}

}  // namespace

bool NeedsConvertOptions(const ConversionSettings& settings) {
  // Encoding is not tested because it matters only together with TolerantReader, which already
  // decides for `convert`.
  return settings.TolerantReader || settings.WrapRows || settings.Forced || settings.Anamorphic ||
         settings.PaletteFile || settings.OutputFormat != kOutputVobSub;
}

std::string BatchLine(const ConversionSettings& settings, std::string_view program_dir) {
  const std::vector<std::string> words =
      NeedsConvertOptions(settings) ? ConvertWords(settings) : FifteenParameterWords(settings);
  // Directory and program name are joined before quoting, so a blank in the path does not split
  // the command.
  std::string line = ShellQuoted(WithSeparator(program_dir) + std::string(kProgram));
  for (const std::string& word : words) {
    line += ' ';
    line += ShellQuoted(word);
  }
  line += kLineEnd;
  return line;
}

std::string BatchFileNameWithEnding(std::string name) {
  // An empty name stays empty, because the caller takes that as a cancelled dialog. Only the last
  // path component counts: "my.jobs/list" becomes "my.jobs/list.sh", while "list.txt" is kept.
  if (!name.empty() && std::filesystem::path(name).extension().empty()) name += ".sh";
  return name;
}

void AppendBatchLine(const std::string& batch_path, std::string_view line) {
  // A new batch file is a shell script its owner can run.
  AppendToFile(batch_path, line, NewFileStart{kShellFirstLine, true});
}

void BatchWriter::ButtonBatchClick(const ConversionSettings& settings, const JobFlags& flags,
                                   UserFeedback& feedback, const std::function<std::string()>& ask_file_name,
                                   std::string_view program_dir) {
  if (!flags.SubtitleReady) {
    feedback.ShowMessage(kNoSubtitleMessage);
    return;
  }
  if (!flags.WidthCheckPassed) {
    feedback.ShowMessage(kTooWideMessage);
    return;
  }
  if (file_name_.empty()) {
    file_name_ = BatchFileNameWithEnding(ask_file_name());
    if (file_name_.empty()) return;
  }
  // The script runs elsewhere, from any directory: the subtitle is named from the root.
  ConversionSettings job = settings;
  std::error_code error;
  // The error_code overload reports a failure instead of throwing, and the job then keeps the name
  // as given. Normalizing works on the text alone: "/films/tmp/../a.srt" becomes "/films/a.srt".
  if (const auto absolute = std::filesystem::absolute(settings.SubtitleFileName, error); !error)
    job.SubtitleFileName = absolute.lexically_normal().string();
  AppendBatchLine(file_name_, BatchLine(job, program_dir));
  feedback.ShowMessage(std::string(kJobAddedMessage) + file_name_);
}

}  // namespace quilldeck
