// One loaded subtitle file: an ordered list of timed lines with up to three text rows each.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/user_feedback.h"

namespace quilldeck {

// The two messages a load can show. The frame-rate message breaks its line with CR LF.
inline constexpr std::string_view kUnsupportedFormatMessage = "Unsupported Subtitle Format !";
inline constexpr std::string_view kMissingFpsMessage =
    "Please write at the first line of your *.txt subtitle the FPS of this subtitle\r\n"
    "Example: {1}{1}25.000";

// A run of text in one style. `Style` holds the same bits as a font style (1 bold, 2 italic,
// 4 underline, 8 strike-out); they are added to the style chosen for the whole conversion.
struct TTextSpan {
  std::string Text;  // UTF-8, markup and entities already resolved
  int Style = 0;

  bool operator==(const TTextSpan&) const = default;
};

using TStyledRow = std::vector<TTextSpan>;

// Rows that stand together on the screen. `Alignment` is a numeric-keypad position as in ASS's \an:
// 1-3 bottom, 4-6 middle, 7-9 top; 1/4/7 left, 2/5/8 centred, 3/6/9 right. 0 leaves placement to the
// conversion settings.
struct TTextBlock {
  std::vector<TStyledRow> Rows;
  int Alignment = 0;

  bool operator==(const TTextBlock&) const = default;
};

struct TSubtitleLine {
  std::string StartMs;  // milliseconds as canonical decimal text
  std::string EndMs;
  std::string Text1;  // UTF-8, tags removed
  std::string Text2;
  std::string Text3;

  // Filled by the tolerant reader only: every row of the cue with its styling, in one block per
  // placement (two cues that share the screen become one line of two blocks). The exact readers leave
  // it empty and the renderer then draws Text1 and Text2.
  std::vector<TTextBlock> Blocks;
  // Read by the tolerant reader: drawn by its blocks (BlocksOf). A cue of at most three unstyled rows at
  // the settings' place keeps no Blocks: Text1..Text3 say all of it, and a film reads in about half the
  // memory.
  bool DrawnByBlocks = false;
  // The 1-based line of the file where the cue starts, for messages; 0 where unknown.
  int SourceLine = 0;

  bool operator==(const TSubtitleLine&) const = default;
};

// Whether the line is drawn by its blocks whatever the settings: the tolerant reader's lines and those
// with Blocks (cues that share the screen). The others are the exact readers' two rows.
inline bool HasBlocks(const TSubtitleLine& line) {
  return line.DrawnByBlocks || !line.Blocks.empty();
}

// The line's blocks: Blocks, or for a line without them its non-empty Text1, Text2 and Text3 as one block
// placed by the settings.
std::vector<TTextBlock> BlocksOf(const TSubtitleLine& line);

class TSubtitle {
 public:
  // Reads an SRT or frame-based file. Messages ("Unsupported Subtitle Format !", the frame-rate
  // message) go to `feedback`; a missing file throws FileError, a bad number InputError.
  void LoadFromFile(const std::string& file_name, bool clear_first, UserFeedback& feedback);

  int Count() const { return static_cast<int>(lines_.size()); }
  // 1-based; the caller keeps 1 <= index <= Count().
  TSubtitleLine GetLine(int index) const { return lines_[static_cast<size_t>(index - 1)]; }
  // The same without a copy, for the hot loops of the core.
  const TSubtitleLine& LineRef(int index) const { return lines_[static_cast<size_t>(index - 1)]; }
  bool Loaded() const { return loaded_; }
  bool Utf8Bom() const { return utf8_bom_; }

  void Clear() { lines_.clear(); }
  // The tolerant reader hands over all its finished lines (texts already valid UTF-8) at once.
  void SetReadLines(std::vector<TSubtitleLine> lines) { lines_ = std::move(lines); }
  void SetLoaded(bool loaded) { loaded_ = loaded; }
  void AddLine(std::string start_ms, std::string end_ms, std::string text1, std::string text2,
               std::string text3);

  // hh:mm:ss:mmm by truncating division; hours may have more than two digits.
  static std::string MsToTimestamp(double ms);
  // Removes the first occurrence of each of the twelve tags <u> <b> <i> <U> <B> <I> and their closing
  // forms from `text`.
  static void RemoveTagsInPlace(std::string& text);
  static bool HasUtf8Bom(const std::string& file_name);

 private:
  // The two readers; each stores its entries through AddLine and keeps `loaded_` up to date.
  void ReadSrt(const std::string& file_name);
  void ReadFrameBased(const std::string& file_name, UserFeedback& feedback);

  std::vector<TSubtitleLine> lines_;
  bool loaded_ = false;
  bool utf8_bom_ = false;
};

}  // namespace quilldeck
