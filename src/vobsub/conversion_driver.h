// Running conversions to their end, as the programs do: one file through a session, the fifteen
// parameters of a batch line, and many files on a pool of threads.
#pragma once

#include <functional>
#include <string>

#include "job/command_line.h"
#include "job/errors.h"
#include "render/renderer.h"
#include "vobsub/conversion_session.h"

namespace quilldeck {

// How one file's conversion ended.
struct FileOutcome {
  bool Ok = false;
  std::string Reason;    // the file written, or why the file was not converted
  std::string ReadAs;    // " (read as FORM in ENCODING)" after the tolerant reader, else empty
  std::string Language;  // ", language CODE from WHERE" when the caller chose it, else empty
};

// What a caller adds to one file's conversion.
struct FileSteps {
  // What the feedback showed last, for the reason of a file refused with a message.
  std::function<std::string()> LastMessage;
  // Runs once the file is read, before it is checked (e.g. to choose the stream's language from the
  // text); returns what goes into FileOutcome::Language.
  std::function<std::string(ConversionSession&)> AfterLoad;
  // Writes another encoder's output instead of the VobSub pair; returns the file written.
  std::function<std::string(ConversionSession&)> Write;
};

// Loads `input`, checks it and runs it in `session`, whose settings and output place the caller has set.
// An error while loading is shown through the session's feedback and becomes the reason; so does a
// refusal.
FileOutcome ConvertFile(ConversionSession& session, const std::string& input, const FileSteps& steps);

// How the fifteen parameters' run ended.
enum class BatchOutcome {
  kBadParameter,  // a parameter could not be applied (shown); nothing written
  kNotConverted,  // the subtitle was not loaded, refused or failed (shown)
  kCompleted,
};

// What the window does at the steps of the fifteen parameters' run; an empty member leaves the step
// to the session alone.
struct BatchSteps {
  // Shows the settings once the first portion is applied; also when one of its parameters stops the run.
  std::function<void()> SettingsApplied;
  // Loads and checks the subtitle in place of the session's own load and check (the window fills its
  // list and shows the first line as it goes). False when loading failed with an error, which ends the
  // run; a subtitle that the reader or the check refused goes on to the run, which says what to do.
  std::function<bool()> LoadAndCheck;
  // Shows the colours once the lists are refilled and the second portion applied; also when one of its
  // parameters stops the run.
  std::function<void()> ColorsApplied;
  // Runs the generation in place of session.Start() (the window disables its controls meanwhile).
  std::function<void()> Generate;
};

// The fifteen parameters' unattended run: the first portion applied, the subtitle loaded and checked,
// the colour lists refilled, the second portion applied, the run started.
BatchOutcome RunBatchParameters(ConversionSession& session, const CommandLineParameters& params,
                                const BatchSteps& steps = {});

// Calls `convert(renderer, i)` for i = 0 .. count - 1 on up to `jobs` threads (this one included), each
// thread with a renderer of its own that serves every file it converts; returns when all are done.
void ConvertOnThreads(int count, int jobs, const std::function<void(Renderer&, int)>& convert);

// The reason a load error gives: its message, and the file it names when that is not the subtitle.
std::string LoadErrorText(const Error& e, const std::string& subtitle_file);

}  // namespace quilldeck
