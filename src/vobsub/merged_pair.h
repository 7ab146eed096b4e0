// Several subtitle files as the streams of one VobSub pair: a section of the index per stream, the units
// of stream n in sub-stream 0x20 + n, all units in time order in the one .sub file. And what a file's
// name tells about its stream: movie.en.srt, movie.ell.forced.srt.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "job/conversion_settings.h"
#include "job/user_feedback.h"
#include "render/renderer.h"

namespace quilldeck {

// One stream of a merged pair.
struct StreamSource {
  std::string FileName;
  int Language = -1;  // index in LanguageList(); -1: the one its text's script names, else the settings'
  bool Forced = false;
};

// The language a part of the file name names, between the title and the extension: a two-letter code of
// the language list ("en"), a three-letter one ("ell", "gre") or the list's name ("greek"), any case.
// The part nearest the extension wins. -1 when no part names a language.
int LanguageFromFileName(std::string_view file_name);

// A ".forced." part, the media servers' mark of a stream of forced subtitles.
bool ForcedFromFileName(std::string_view file_name);

// The stream of a file: `language` (an index) when >= 0, else the one its name gives (or -1); forced when
// `forced` or when its name says so.
StreamSource StreamSourceOf(const std::string& file_name, int language, bool forced);

// Reads, checks and draws each source with `settings` (its language and forced mark from the source) and
// writes NAME.idx and NAME.sub for `output_base` NAME, then the help file and, when the settings ask, the
// palette file. Returns the index file's name. Throws InputError for no source or more than 32, an
// output that would overwrite a source, a file that does not load or has a line too wide; FileError for
// a file that cannot be read or written.
std::string WriteMergedPair(const ConversionSettings& settings, std::span<const StreamSource> sources,
                            const std::string& output_base, UserFeedback& feedback, Renderer& renderer);

}  // namespace quilldeck
