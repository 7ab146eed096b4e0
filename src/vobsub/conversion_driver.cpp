/*
 * Drives a conversion session through load, check and run, and turns its errors and outcomes into
 * results for the caller. ConvertFile and RunBatchParameters work on the session passed in and
 * read the result back from its last outcome. Callers hook in through optional functions; an empty
 * one is skipped or replaced by the session's own step. ConvertOnThreads stands apart and just
 * hands out indices to threads.
 */
#include "vobsub/conversion_driver.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "job/errors.h"

namespace quilldeck {

std::string LoadErrorText(const Error& e, const std::string& subtitle_file) {
  const auto* file_error = dynamic_cast<const FileError*>(&e);
  // An error about the subtitle itself needs no path; one about another file does.
  if (file_error == nullptr || file_error->path().empty() || file_error->path() == subtitle_file)
    return e.what();
  return file_error->path() + ": " + e.what();
}

FileOutcome ConvertFile(ConversionSession& session, const std::string& input, const FileSteps& steps) {
  FileOutcome result;
  std::string language;
  try {
    const bool loaded = session.LoadSubtitleFile(input);
    // Runs even after a refused load, so the hook must cope with a session whose file was not
    // accepted.
    if (steps.AfterLoad) language = steps.AfterLoad(session);
    if (loaded) {
      session.CheckLoadedSubtitle();
      if (session.Flags.SubtitleReady && steps.Write) {
        // This path bypasses Start, so LastOutcome is not consulted.
        result = {true, steps.Write(session), "", language};
        return result;
      }
      if (session.Flags.SubtitleReady) session.Start();
    }
    switch (session.LastOutcome()) {
      case RunOutcome::kCompleted:
        result = {true, session.OutputName(".idx"),
                  session.LastReadForm().empty()
                      ? ""
                      : " (read as " + session.LastReadForm() + " in " + session.LastReadEncoding() + ")",
                  ""};
        break;
      case RunOutcome::kFailed:
        result = {false, session.LastError(), "", ""};
        break;
      default: {
        const std::string said = steps.LastMessage ? steps.LastMessage() : std::string();
        result = {false, said.empty() ? "not converted" : said, "", ""};
      }
    }
  } catch (const Error& e) {
    result = {false, LoadErrorText(e, session.Settings.SubtitleFileName), "", ""};
    session.Feedback().ShowError(result.Reason);
  }
  // Set last because the assignments above overwrite the whole result; it stays empty if the error
  // came before or inside AfterLoad.
  result.Language = language;
  return result;
}

BatchOutcome RunBatchParameters(ConversionSession& session, const CommandLineParameters& params,
                                const BatchSteps& steps) {
  UserFeedback& feedback = session.Feedback();
  // A parameter that cannot be applied is told before the settings show what was applied up to it.
  const auto apply = [&](auto&& portion, const std::function<void()>& show) {
    bool applied = true;
    try {
      portion(params, session.Settings);
    } catch (const Error& e) {
      feedback.ShowError(e.what());
      applied = false;
    }
    if (show) show();
    return applied;
  };
  if (!apply(ApplyFirstPortion, steps.SettingsApplied)) return BatchOutcome::kBadParameter;
  if (steps.LoadAndCheck) {
    if (!steps.LoadAndCheck()) return BatchOutcome::kNotConverted;
  } else {
    try {
      if (!session.LoadSubtitleFile(session.Settings.SubtitleFileName)) return BatchOutcome::kNotConverted;
    } catch (const Error& e) {
      feedback.ShowError(LoadErrorText(e, session.Settings.SubtitleFileName));
      return BatchOutcome::kNotConverted;
    }
    session.CheckLoadedSubtitle();
  }
  session.Settings.RefreshColorBoxes();
  // A colour index that is not a whole number stops the run like any other bad parameter.
  if (!apply(ApplySecondPortion, steps.ColorsApplied)) return BatchOutcome::kBadParameter;
  if (steps.Generate) {
    steps.Generate();
  } else {
    session.Start();
  }
  return session.LastOutcome() == RunOutcome::kCompleted ? BatchOutcome::kCompleted
                                                         : BatchOutcome::kNotConverted;
}

void ConvertOnThreads(int count, int jobs, const std::function<void(Renderer&, int)>& convert) {
  std::atomic<int> next{0};
  auto worker = [&] {
    Renderer renderer;
    // The atomic increment gives each index to one thread; a faster thread simply takes more of
    // them.
    for (int i = next++; i < count; i = next++) convert(renderer, i);
  };
  std::vector<std::jthread> pool;
  // Starts at 1 because the calling thread works too: 8 jobs for 3 files start 2 extra threads.
  for (int j = 1; j < std::min(jobs, count); ++j) pool.emplace_back(worker);
  // The pool is declared after next and worker, so it is destroyed first and its jthreads join
  // while both still exist; an exception leaving convert on a pool thread would end the program.
  worker();
}

}  // namespace quilldeck
