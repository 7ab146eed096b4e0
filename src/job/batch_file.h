// The batch file: a shell script for /bin/sh with one line per queued conversion, each a complete
// command line for quilldeck-cli, which needs no display: the fifteen parameters of an unattended run, or
// `convert` with its options when the job uses an option the fifteen parameters do not carry. Every word
// is in single quotes, so that the shell hands the program each one untouched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "job/conversion_settings.h"
#include "job/run_flags.h"
#include "job/user_feedback.h"

namespace quilldeck {

// Whether the job uses an option beyond the fifteen parameters (reading, wrapping, the DVD options).
bool NeedsConvertOptions(const ConversionSettings& settings);

// The line of one job, line end included. `program_dir` is the directory of the running program (where
// quilldeck-cli is installed beside it); a separator is added when it does not end with one.
std::string BatchLine(const ConversionSettings& settings, std::string_view program_dir);

// The chosen batch file's name with ".sh" added when it has no ending, as the dialog's filter promises.
std::string BatchFileNameWithEnding(std::string name);

// Appends `line` after the last byte of the file, creating the file when it is missing. Nothing is
// added between the old content and the line. A file created here starts with "#!/bin/sh" and is made
// executable for its owner. A failed write leaves the file as it was. Throws FileError.
void AppendBatchLine(const std::string& batch_path, std::string_view line);

// The "Add to batch" button: queues the current conversion in the batch file chosen at its first use.
class BatchWriter {
 public:
  // Refuses without a checked subtitle; asks for the batch file while none is chosen (an empty answer
  // cancels silently and the next click asks again); appends the line, with the subtitle's absolute
  // path, and confirms. A file error is
  // thrown to the caller with the chosen name kept, so the next click retries the same file.
  void ButtonBatchClick(const ConversionSettings& settings, const JobFlags& flags, UserFeedback& feedback,
                        const std::function<std::string()>& ask_file_name, std::string_view program_dir);

  // The chosen batch file; empty until the first job is added. It lives until the program ends.
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
};

}  // namespace quilldeck
