// The two subtitle readers' format tests and line parsers. TSubtitle::LoadFromFile drives them; they are
// public so that each rule can be checked on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "subtitle/subtitle.h"

namespace quilldeck {

// --- SRT: blocks of a number line, a timing line, text lines and a blank line, read by fixed columns.

// True when the file exists, its extension is ".srt" in any case, and its second line has "-->" at
// columns 14 to 16 (a timing line there means the first block starts on line 1).
bool IsSrtFile(const std::string& file_name);

// At least 29 bytes with "-->" at columns 14 to 16.
bool IsTimingLine(std::string_view line);

// The 12 columns of one time, "hh:mm:ss,mmm" (any byte may separate the groups), as milliseconds in
// canonical decimal text. The groups are not range-checked: minute 75 counts as 75 minutes. Throws
// InputError ("\"0a\" is an invalid integer") for the first group that is not an integer.
std::string ParseSrtTime(std::string_view time_columns);

// --- Frame-based: "{start}{end}text|text|text", the first line "{1}{1}" and the frame rate.

// True when the file exists, its extension is ".txt" or ".sub" in any case, and its second line starts
// with "{".
bool IsFrameFile(const std::string& file_name);

// The frame rate stated on the first line after "{1}{1}", or 0 when the line does not start that way.
// With `utf8_bom` the line's first three bytes (the byte-order mark) are dropped first. Throws InputError
// ("\"abc\" is an invalid float") when the text after "{1}{1}" is not a number.
double ReadFps(std::string_view first_line, bool utf8_bom);

// A frame-based line as read, before its times are checked: times as decimal text, three texts.
struct TFrameLine {
  std::string StartMs;
  std::string EndMs;
  std::string Text1;
  std::string Text2;
  std::string Text3;
};

// One frame-based line as an entry: start and end frames turned into milliseconds at `fps`, rounded to
// the nearest integer with halves to even, and up to three texts split at "|". Without `utf8_bom` the
// texts are normalised to valid UTF-8 here already. Tags are not removed and the times are not yet
// range-checked. Throws InputError ("\"x\" is an invalid integer") for a head without two braced frame
// numbers, an empty line included.
TFrameLine ParseFrameLine(std::string_view line, double fps, bool utf8_bom);

// Milliseconds of `frame` at `fps` as decimal text: the product is formed in 64 bits, divided in double
// precision and rounded to the nearest integer (halves to even). A value outside the 64-bit range, or
// not a number, is written in full so that the later 32-bit check names it.
std::string FrameToMsText(int32_t frame, double fps);

}  // namespace quilldeck
