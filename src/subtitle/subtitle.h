// One loaded subtitle file: an ordered list of timed lines, each with its rows in styled blocks.
#pragma once

#include <cstdint>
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
  int32_t StartMs = 0;  // milliseconds from the start of the video
  int32_t EndMs = 0;
  // Every row of the cue with its styling, in one block per placement (two cues that share the screen
  // become one line of two blocks). The exact readers give one block of up to three unstyled rows, an
  // empty row kept where a later one follows it.
  std::vector<TTextBlock> Blocks;
  // The 1-based line of the file where the cue starts, for messages; 0 where unknown.
  int SourceLine = 0;

  // The three rows as the exact readers read them and the window's list shows them: row 1, 2 or 3
  // counted across the blocks, as plain text (styles dropped); empty past the last row.
  std::string Text1() const { return RowText(0); }
  std::string Text2() const { return RowText(1); }
  std::string Text3() const { return RowText(2); }
  std::string RowText(size_t row) const;

  bool operator==(const TSubtitleLine&) const = default;
};

// A line of plain rows in one block at the settings' place, as the exact readers make them.
TSubtitleLine PlainLine(int32_t start_ms, int32_t end_ms, std::vector<std::string> rows);

// How a loaded file's lines are placed. The exact readers' lines are the classic line of two rows: Text1
// and Text2 at the settings' place, a third row only listed. The tolerant reader's lines are placed by
// their blocks, every row drawn.
enum class LinePlacement { kTwoRows, kBlocks };

class TSubtitle {
 public:
  // Reads an SRT or frame-based file. Messages ("Unsupported Subtitle Format !", the frame-rate
  // message) go to `feedback`; a missing file throws FileError, a bad number InputError.
  void LoadFromFile(const std::string& file_name, bool clear_first, UserFeedback& feedback);

  int Count() const { return static_cast<int>(lines_.size()); }
  // 1-based; the caller keeps 1 <= index <= Count().
  const TSubtitleLine& GetLine(int index) const { return lines_[static_cast<size_t>(index - 1)]; }
  bool Loaded() const { return loaded_; }
  bool Utf8Bom() const { return utf8_bom_; }
  LinePlacement Placement() const { return placement_; }

  void Clear() { lines_.clear(); }
  // The tolerant reader hands over all its finished lines (texts already valid UTF-8) at once; they are
  // placed by their blocks.
  void SetReadLines(std::vector<TSubtitleLine> lines) {
    lines_ = std::move(lines);
    placement_ = LinePlacement::kBlocks;
  }
  void SetLoaded(bool loaded) { loaded_ = loaded; }
  // An exact reader's entry: the three texts, normalised to UTF-8 without a byte-order mark.
  void AddLine(int32_t start_ms, int32_t end_ms, std::string text1, std::string text2, std::string text3);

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
  LinePlacement placement_ = LinePlacement::kTwoRows;
};

}  // namespace quilldeck
