// Reads arbitrary bytes with the tolerant reader. The first byte picks the options (bit 0: a frame rate
// for files without one, bit 1: a named encoding instead of detection, bit 2: a language hint), the rest
// is the file. Every input must end in cues or a refusal (an unknown encoding never arises here), and
// every cue must be one the rest of the program can use: canonical 32-bit times in order, a start not
// after its end, one block of non-empty rows, valid UTF-8 without line ends, and Text1..Text3 equal to
// the first three rows.
#include <cstdint>
#include <string>
#include <string_view>

#include "job/number_text.h"
#include "subtitle/subtitle_markup.h"
#include "subtitle/text_lines.h"
#include "subtitle/tolerant_reader.h"

namespace {

bool IsCanonicalTime(const std::string& text) {
  const auto value = quilldeck::TryParseInt32(text);
  return value && *value >= 0 && quilldeck::IntToText(*value) == text;
}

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
    if (!IsCanonicalTime(line.StartMs) || !IsCanonicalTime(line.EndMs)) __builtin_trap();
    const int64_t start = quilldeck::ParseInt64(line.StartMs);
    if (start > quilldeck::ParseInt64(line.EndMs) || start < previous_start) __builtin_trap();
    previous_start = start;
    const std::vector<quilldeck::TTextBlock> blocks = quilldeck::BlocksOf(line);
    if (!line.DrawnByBlocks || line.Blocks.size() > 1 || blocks.size() != 1 || blocks[0].Rows.empty() ||
        line.SourceLine < 1)
      __builtin_trap();
    const auto& rows = blocks[0].Rows;
    const std::string* texts[] = {&line.Text1, &line.Text2, &line.Text3};
    for (size_t r = 0; r < 3; ++r) {
      const std::string expected = r < rows.size() ? quilldeck::PlainText(rows[r]) : std::string();
      if (*texts[r] != expected) __builtin_trap();
    }
    for (const quilldeck::TStyledRow& row : rows) {
      if (row.empty()) __builtin_trap();
      for (const quilldeck::TTextSpan& span : row) {
        if (span.Text.empty() || !IsUsableText(span.Text) || span.Style < 0 || span.Style > 15)
          __builtin_trap();
      }
    }
    if (blocks[0].Alignment < 0 || blocks[0].Alignment > 9) __builtin_trap();
  }
  return 0;
}
