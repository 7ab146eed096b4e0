// The tolerant reader: takes the subtitle files people have. The encoding is found from the bytes, the
// form from the content (SRT, WebVTT, the frame form), timing lines are read loosely, markup becomes
// styled rows, and every cue that is skipped or changed is reported with its file and line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/user_feedback.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

enum class SubtitleForm {
  kUnknown,
  kSrt,
  kFrame,
  kWebVtt,
  // Recognised, so that the refusal can name them, but not read.
  kMpl2,
  kSubViewer,
  kSsa,
  kSami,
  kTtml,
  kVobSubPictures,
};

// The file endings of the forms a reader takes ("srt", "txt", ...), for a file dialog's filter: the
// tolerant reader's, or the exact SRT and frame-based readers'.
std::vector<std::string_view> ReadableSubtitleExtensions(bool tolerant = true);

// "SRT", "frame-based", "WebVTT", "MPL2", ...
std::string_view FormName(SubtitleForm form);

// The form of decoded text, by its first lines; the file name plays no part.
SubtitleForm DetectForm(std::string_view text);

struct ReadOptions {
  std::string Encoding;  // "" finds it from the bytes
  std::string Language;  // two-letter code of the subtitle's language, a hint for the encoding
  double Fps = 0;        // frame rate for a frame-based file without a rate line; 0: none given
  bool Strict = false;   // a skipped or changed cue is an error, not a warning
};

struct ReadResult {
  SubtitleForm Form = SubtitleForm::kUnknown;
  std::string Encoding;
  std::vector<TSubtitleLine> Lines;
  // One text per skipped or changed cue: "NAME:LINE: what happened".
  std::vector<std::string> Warnings;
  // Why the file cannot be read at all (an unsupported form, no frame rate); empty when it was read.
  std::string Refusal;
};

// Reads a whole file's bytes. `name` is used in the messages only. Throws InputError for an encoding
// name ICU does not know. `owner`, when given, is the string that holds `bytes` and that the caller gives
// up: text already in UTF-8 is read from it without a copy.
ReadResult ReadSubtitleBytes(std::string_view bytes, std::string_view name, const ReadOptions& options,
                             std::string* owner = nullptr);

// Loads `file_name` into `subtitle` (emptied first). A refusal is shown through `feedback` and leaves
// Loaded() false; the warnings are shown as one message, or with `Strict` thrown as one InputError.
// A file that cannot be read throws FileError. Returns the result without its lines (they are in
// `subtitle`).
ReadResult LoadTolerant(TSubtitle& subtitle, const std::string& file_name, const ReadOptions& options,
                        UserFeedback& feedback);

}  // namespace quilldeck
