/*
 * Turns a loaded subtitle or an SSA/ASS script into a Blu-ray output named after output_base. Both
 * entry points let JobFor settle the names, language and forced flag, pass the job to the run that
 * draws and writes it, and return the name JobFor chose.
 */
#include "bluray/bluray_output.h"

#include <filesystem>

#include "job/errors.h"
#include "job/file_io.h"

namespace quilldeck::bluray {

namespace {

BlurayJob JobFor(const ConversionSettings& settings, BlurayFormat format, const VideoFormat& video,
                 const std::string& output_base) {
  BlurayJob job;
  job.Format = format;
  job.Video = video;
  job.Forced = settings.Forced;
  job.Output = output_base + (format == BlurayFormat::kSup ? ".sup" : ".bdn");
  // The last part of the path names the BDN pictures: films/night gives night_0001.png.
  job.Title = std::filesystem::path(output_base).filename().string();
  const int language = settings.Language;
  // A negative number stands for no language and becomes und, the ISO 639-2 code for undetermined.
  job.Language = language >= 0 ? std::string(LanguageTerminologyCode(language)) : "und";
  // Checked before the run opens any output, while the subtitle file is still untouched.
  if (SameFile(job.Output, settings.SubtitleFileName))
    throw InputError("The output \"" + job.Output + "\" would overwrite the subtitle file itself.");
  return job;
}

}  // namespace

std::string WriteBlurayOutput(const TSubtitle& subtitle, const ConversionSettings& settings,
                              BlurayFormat format, const VideoFormat& video, const std::string& output_base,
                              Renderer& renderer, UserFeedback& feedback) {
  const BlurayJob job = JobFor(settings, format, video, output_base);
  WriteBluray(subtitle, settings, job, renderer, feedback);
  return job.Output;
}

std::string WriteBlurayScriptOutput(std::string_view script, const ConversionSettings& settings,
                                    BlurayFormat format, const VideoFormat& video,
                                    const std::string& output_base, UserFeedback& feedback) {
  const BlurayJob job = JobFor(settings, format, video, output_base);
  WriteBlurayScript(script, settings.SubtitleFileName, settings, job, feedback);
  return job.Output;
}

}  // namespace quilldeck::bluray
