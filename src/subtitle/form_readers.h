// The tolerant reader's readers of the forms beyond SRT, WebVTT and the frame form, one file each. Each
// takes the decoded text (or its lines) and hands its cues to a CueSink, warning there about every cue
// it skips or changes.
#pragma once

#include <string_view>
#include <vector>

#include "subtitle/cue_sink.h"

namespace quilldeck {

// MPL2: "[start][end]row|row" with times in tenths of a second; a "/" at the front of a row is italic.
bool IsMpl2Line(std::string_view line);
void ReadMpl2(const std::vector<std::string_view>& lines, CueSink& sink);

// SubViewer 2 and the SubViewer 1 it grew from: "hh:mm:ss.cc,hh:mm:ss.cc" and the text up to a blank
// line ("[br]" breaks a row), after an optional [INFORMATION] header and [SUBTITLE] settings line; or
// the older script of "[hh:mm:ss]" lines, each the start of the text below it and the end of the text
// above.
bool IsSubViewerTiming(std::string_view line);
bool IsSubViewerScriptStart(std::string_view line);
void ReadSubViewer(const std::vector<std::string_view>& lines, CueSink& sink);

// SAMI: an HTML-like document of <SYNC Start=ms> marks, each holding one <P Class=...> per language.
// The class whose "lang:" starts with `language` is read (the first class when none does, or when
// `language` is empty). A text stays until the next mark of its class.
void ReadSami(std::string_view text, std::string_view language, CueSink& sink);

// TTML and DFXP: <p begin end> (or dur) in <div>s of a <body>, <br/> and <span>s with tts:fontStyle,
// tts:fontWeight and tts:textDecoration given inline or through styles, and a region that places the
// text at the top or the bottom.
void ReadTtml(std::string_view text, CueSink& sink);

}  // namespace quilldeck
