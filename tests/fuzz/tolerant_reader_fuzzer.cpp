// Reads arbitrary bytes with the tolerant reader. The first byte picks the options (bit 0: a frame rate
// for files without one, bit 1: a named encoding instead of detection, bit 2: a language hint), the rest
// is the file. Every input must end in cues or a refusal (an unknown encoding never arises here), and
// every cue must be one the rest of the program can use: times from 0 in order, a start not after its
// end, one block of non-empty rows, valid UTF-8 without line ends.
#include <cstdint>
#include <string>
#include <string_view>

#include "job/utf8.h"
#include "subtitle/tolerant_reader.h"

namespace {

bool IsUsableText(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos && quilldeck::IsValidUtf8(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  quilldeck::ReadOptions options;
  options.Fps = (data[0] & 1) != 0 ? 25 : 0;
  if ((data[0] & 2) != 0) options.Encoding = "windows-1251";
  if ((data[0] & 4) != 0) options.Language = "zh";
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const quilldeck::ReadResult result = quilldeck::ReadSubtitleBytes(bytes, "input", options);
  if (!result.Refusal.empty() && !result.Lines.empty()) __builtin_trap();
  int64_t previous_start = 0;
  for (const quilldeck::TSubtitleLine& line : result.Lines) {
    const int64_t start = line.StartMs;
    if (start < 0 || start > line.EndMs || start < previous_start) __builtin_trap();
    previous_start = start;
    if (line.Blocks.size() != 1 || line.Blocks[0].Rows.empty() || line.SourceLine < 1) __builtin_trap();
    const auto& rows = line.Blocks[0].Rows;
    for (const quilldeck::TStyledRow& row : rows) {
      if (row.empty()) __builtin_trap();
      for (const quilldeck::TTextSpan& span : row) {
        if (span.Text.empty() || !IsUsableText(span.Text) || span.Style < 0 || span.Style > 15)
          __builtin_trap();
      }
    }
    if (line.Blocks[0].Alignment < 0 || line.Blocks[0].Alignment > 9) __builtin_trap();
  }
  return 0;
}
