#include "job/batch_file.h"

#include <algorithm>
#include <vector>

#include "job/errors.h"
#include "job/file_io.h"
#include "job/number_text.h"

namespace quilldeck {
namespace {

constexpr std::string_view kWindowsProgram = "Quilldeck.exe";
constexpr std::string_view kPosixProgram = "quilldeck";
constexpr std::string_view kWindowsLineEnd = "\r\n";
constexpr std::string_view kPosixLineEnd = "\n";
constexpr std::string_view kShellFirstLine = "#!/bin/sh\n";

constexpr std::string_view kNoSubtitleMessage = "Load a Srt/Sub/Txt";
constexpr std::string_view kTooWideMessage = "Please use smaller fonts.";
constexpr std::string_view kJobAddedMessage = "Job added to Batch file: ";

// The font name and the thirteen numbers, in the order of the parameters.
std::vector<std::string> SettingWords(const ConversionSettings& s) {
  std::string font = s.FontName;
  // Blanks separate the parameters; the unattended run turns every "_" back into a blank.
  std::replace(font.begin(), font.end(), ' ', '_');
  return {std::move(font),
          IntToText(s.FontCharset),
          IntToText(s.FontStyle),
          IntToText(s.FontSize),
          IntToText(s.Align),
          IntToText(s.Offset),
          IntToText(s.OffsetOr),
          IntToText(s.OutlineWidth),
          IntToText(s.ColorAntialias.ItemIndex),
          IntToText(s.ColorOutline.ItemIndex),
          IntToText(s.ColorText.ItemIndex),
          IntToText(s.Language),
          IntToText(s.Fps),
          s.MethodText()};
}

std::string WithSeparator(std::string_view dir, char separator) {
  std::string result(dir);
  if (!result.empty() && result.back() != separator && result.back() != '/') result += separator;
  return result;
}

// One shell word that the shell takes literally: inside single quotes nothing is special, and a single
// quote itself is closed, escaped and reopened.
std::string ShellQuoted(std::string_view word) {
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

std::string WindowsLine(const ConversionSettings& settings, std::string_view program_dir) {
  // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about a text literal + std::string here.
  std::string line = "\"";
  line += WithSeparator(program_dir, '\\');
  line += kWindowsProgram;
  line += "\" \"";
  line += settings.SubtitleFileName;
  line += '"';
  for (const auto& word : SettingWords(settings)) {
    line += ' ';
    line += word;
  }
  line += kWindowsLineEnd;
  return line;
}

std::string PosixLine(const ConversionSettings& settings, std::string_view program_dir) {
  std::string line = ShellQuoted(WithSeparator(program_dir, '/') + std::string(kPosixProgram)) + " " +
                     ShellQuoted(settings.SubtitleFileName);
  for (const auto& word : SettingWords(settings)) {
    line += ' ';
    line += ShellQuoted(word);
  }
  line += kPosixLineEnd;
  return line;
}

}  // namespace

std::string BatchLine(const ConversionSettings& settings, std::string_view program_dir, BatchFlavor flavor) {
  return flavor == BatchFlavor::kWindows ? WindowsLine(settings, program_dir)
                                         : PosixLine(settings, program_dir);
}

void AppendBatchLine(const std::string& batch_path, std::string_view line, BatchFlavor flavor) {
  // A new POSIX batch file is a shell script its owner can run.
  const NewFileStart start =
      flavor == BatchFlavor::kPosix ? NewFileStart{kShellFirstLine, true} : NewFileStart{};
  AppendToFile(batch_path, line, start);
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
    file_name_ = ask_file_name();
    if (file_name_.empty()) return;
  }
  AppendBatchLine(file_name_, BatchLine(settings, program_dir, flavor_), flavor_);
  feedback.ShowMessage(std::string(kJobAddedMessage) + file_name_);
}

}  // namespace quilldeck
