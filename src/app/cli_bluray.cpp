/*
 * Gathers one Blu-ray job from the session: the output name, title, language and forced mark come
 * from its settings and naming rules. The name is compared with the input first, then the writer
 * receives the job with the session's subtitle, engine and feedback.
 */
#include "app/cli_bluray.h"

#include <filesystem>

#include "job/errors.h"
#include "job/file_io.h"

namespace quilldeck {

std::string WriteBlurayOutput(ConversionSession& session, bluray::BlurayFormat format,
                              const bluray::VideoFormat& video) {
  bluray::BlurayJob job;
  job.Format = format;
  job.Video = video;
  job.Forced = session.Settings.Forced;
  job.Output = session.OutputName(format == bluray::BlurayFormat::kSup ? ".sup" : ".bdn");
  job.Title = std::filesystem::path(session.OutputName("")).filename().string();
  const int language = session.Settings.Language;
  // A negative index means no language is chosen.
  job.Language = language >= 0 ? std::string(LanguageTerminologyCode(language)) : "und";
  if (SameFile(job.Output, session.Settings.SubtitleFileName))
    throw InputError("The output \"" + job.Output + "\" would overwrite the subtitle file itself.");
  bluray::WriteBluray(*session.CurrentSubtitle(), session.Settings, job, session.Engine(),
                      session.Feedback());
  return job.Output;
}

}  // namespace quilldeck
