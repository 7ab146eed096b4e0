// Markup inside a cue's text turned into styled rows: HTML-like tags (<i> <b> <u> <s> <font>, WebVTT's
// <v> <c> and cue timestamps), ASS override blocks ({\an8} {\i1} {\pos(..)}), the frame form's control
// codes ({y:i}) and character entities. What can be honoured becomes a style bit or the block's
// placement; what cannot is dropped; text that only looks like markup (a lone "<", "&", "{") stays text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "subtitle/subtitle.h"

namespace quilldeck {

enum class MarkupDialect {
  kSrt,     // HTML-like tags, ASS override blocks, entities, \N row breaks
  kFrame,   // the same, and {y:..} control codes and a leading "/" (italic) at the front of a row
  kWebVtt,  // tags, timestamps and entities; braces are text
};

// The rows of one cue, as they stand in the file, become one block. A style opened in one row carries
// on into the next until it is closed. Rows left empty by the markup are dropped.
TTextBlock ParseMarkup(std::span<const std::string_view> rows, MarkupDialect dialect);

// The plain text of a row: its spans' texts joined.
std::string PlainText(const TStyledRow& row);

}  // namespace quilldeck
