// The batch file: a shell script of one line per queued conversion, each a complete command line that
// starts the program with the fifteen parameters of an unattended run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "job/conversion_settings.h"
#include "job/run_flags.h"
#include "job/user_feedback.h"

namespace quilldeck {

// The line of one job for /bin/sh, every word in single quotes, LF at its end. `program_dir` is the
// directory of the running program; a separator is added when it does not end with one.
std::string BatchLine(const ConversionSettings& settings, std::string_view program_dir);

// Appends `line` after the last byte of the file, creating the file when it is missing. Nothing is
// added between the old content and the line. A file it creates starts with "#!/bin/sh" and is made
// executable for its owner. A failed write leaves the file as it was. Throws FileError.
void AppendBatchLine(const std::string& batch_path, std::string_view line);

// The "Add to batch" button: queues the current conversion in the batch file chosen at its first use.
class BatchWriter {
 public:
  // Refuses without a checked subtitle; asks for the batch file while none is chosen (an empty answer
  // cancels silently and the next click asks again); appends the line and confirms. A file error is
  // thrown to the caller with the chosen name kept, so the next click retries the same file.
  void ButtonBatchClick(const ConversionSettings& settings, const JobFlags& flags, UserFeedback& feedback,
                        const std::function<std::string()>& ask_file_name, std::string_view program_dir);

  // The chosen batch file; empty until the first job is added. It lives until the program ends.
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
};

}  // namespace quilldeck
