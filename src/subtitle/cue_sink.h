// What every form's reader of the tolerant reader hands its cues to: a sink that checks the times and
// keeps the cue, or says why not with the file's name and line; and a builder that turns the text of
// the markup forms parsed as documents (SAMI, TTML) into one block of styled rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle/subtitle.h"

namespace quilldeck {

struct ReadResult;

class CueSink {
 public:
  CueSink(std::string_view name, ReadResult& result, size_t expected_cues);

  // "NAME:LINE: text".
  void Warn(int line, std::string_view text);

  // Stores a cue unless its times or its text make it unusable; each refusal is a warning.
  void Add(int line, int64_t start, int64_t end, TTextBlock block);

 private:
  std::string_view name_;
  ReadResult& result_;
};

// Collects text as a document's parser finds it. Runs of white space (line ends included) become one
// space, as in HTML; a row break starts a new row; blanks at the ends of a row and rows left empty go.
class StyledRowsBuilder {
 public:
  void Text(std::string_view text, int style);
  void RowBreak();
  bool Empty() const;
  // The rows so far as one block at `alignment`; the builder is empty again afterwards.
  TTextBlock Take(int alignment);

 private:
  void EndRow();

  std::vector<TStyledRow> rows_;
  TStyledRow row_;
  bool pending_space_ = false;
};

}  // namespace quilldeck
