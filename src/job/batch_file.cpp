#include "job/batch_file.h"

#include "job/command_line.h"
#include "job/errors.h"
#include "job/file_io.h"

namespace quilldeck {
namespace {

constexpr std::string_view kProgram = "quilldeck";
constexpr std::string_view kShellFirstLine = "#!/bin/sh\n";

constexpr std::string_view kNoSubtitleMessage = "Load a Srt/Sub/Txt";
constexpr std::string_view kTooWideMessage = "Please use smaller fonts.";
constexpr std::string_view kJobAddedMessage = "Job added to Batch file: ";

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

}  // namespace

std::string BatchLine(const ConversionSettings& settings, std::string_view program_dir) {
  std::string program(program_dir);
  if (!program.empty() && program.back() != '/') program += '/';
  program += kProgram;
  std::string line = ShellQuoted(program);
  for (const std::string& word : ParameterTexts(settings)) {
    line += ' ';
    line += ShellQuoted(word);
  }
  line += '\n';
  return line;
}

void AppendBatchLine(const std::string& batch_path, std::string_view line) {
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
    file_name_ = ask_file_name();
    if (file_name_.empty()) return;
  }
  AppendBatchLine(file_name_, BatchLine(settings, program_dir));
  feedback.ShowMessage(std::string(kJobAddedMessage) + file_name_);
}

}  // namespace quilldeck
