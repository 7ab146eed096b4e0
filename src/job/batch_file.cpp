#include "job/batch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "job/errors.h"
#include "job/file_descriptor.h"
#include "job/number_text.h"

namespace quilldeck {
namespace {

constexpr std::string_view kWindowsProgram = "Quilldeck.exe";
constexpr std::string_view kPosixProgram = "quilldeck";
constexpr std::string_view kWindowsLineEnd = "\r\n";
constexpr std::string_view kPosixLineEnd = "\n";
constexpr std::string_view kShellFirstLine = "#!/bin/sh\n";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as any new file
constexpr mode_t kPermissionBits = 07777;
// A created file is opened a second time when another process made it between our two opens; a name
// that stays unopenable after this many rounds (a dangling link) is reported as it failed.
constexpr int kOpenAttempts = 3;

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
  std::string line = "\"" + WithSeparator(program_dir, '\\') + std::string(kWindowsProgram) + "\" \"" +
                     settings.SubtitleFileName + "\"";
  for (const auto& word : SettingWords(settings)) line += " " + word;
  line += kWindowsLineEnd;
  return line;
}

std::string PosixLine(const ConversionSettings& settings, std::string_view program_dir) {
  std::string line = ShellQuoted(WithSeparator(program_dir, '/') + std::string(kPosixProgram)) + " " +
                     ShellQuoted(settings.SubtitleFileName);
  for (const auto& word : SettingWords(settings)) line += " " + ShellQuoted(word);
  line += kPosixLineEnd;
  return line;
}

}  // namespace

std::string BatchLine(const ConversionSettings& settings, std::string_view program_dir, BatchFlavor flavor) {
  return flavor == BatchFlavor::kWindows ? WindowsLine(settings, program_dir)
                                         : PosixLine(settings, program_dir);
}

void AppendBatchLine(const std::string& batch_path, std::string_view line, BatchFlavor flavor) {
  FileDescriptor fd;
  bool created = false;
  for (int attempt = 0; attempt < kOpenAttempts && !fd.valid(); ++attempt) {
    fd = FileDescriptor(::open(batch_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.valid()) break;
    if (errno != ENOENT) break;
    fd = FileDescriptor(
        ::open(batch_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    created = fd.valid();
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) throw FileErrorFromErrno(batch_path, errno);

  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) throw FileErrorFromErrno(batch_path, errno);

  std::string bytes;
  int error = 0;
  if (created && flavor == BatchFlavor::kPosix) {
    bytes = kShellFirstLine;
    if (::fchmod(fd.get(), (before.st_mode & kPermissionBits) | S_IXUSR) != 0) error = errno;
  }
  bytes += line;
  if (error == 0) error = WriteAll(fd.get(), bytes);
  // A full disk may only show at the flush; asking for it here keeps the file still ours to repair.
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0 && !created) {
    // Take back a partial line, so that the next attempt does not join a fragment.
    (void)::ftruncate(fd.get(), before.st_size);
  }
  if (const int close_error = fd.Close(); error == 0) error = close_error;
  if (error != 0) {
    if (created) ::unlink(batch_path.c_str());
    throw FileErrorFromErrno(batch_path, error);
  }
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
