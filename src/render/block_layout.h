// Placing every row of a subtitle line: the rows of each block (all of them, wrapped where a row is too
// wide and wrapping is on), stacked with the row overlap, each block at its own place in the frame
// (bottom, middle or top; left, centred or right), and the band that holds them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/conversion_settings.h"
#include "render/text_engine.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

// A run of one style within a placed row. `Style` is the whole font style: the settings' style with
// the span's bits added. The text points into the subtitle line, which must outlive the layout.
struct TRowPiece {
  std::string_view Text;
  int Style = 0;
  int X = 0;  // from the row's left edge
};

struct TPlacedRow {
  int FirstPiece = 0;  // the row's pieces: TBlockLayout::Pieces from here
  int PieceCount = 0;
  int X = 0, Y = 0;  // top-left corner of the row's cell
  int Width = 0, Height = 0;
};

struct TBlockLayout {
  std::vector<TPlacedRow> Rows;  // in drawing order: a later row's rings paint over an earlier row
  // The pieces of all rows in one list, so that a layout reused from line to line allocates nothing.
  std::vector<TRowPiece> Pieces;
  int BandTop = 0;  // always even
  int BandHeight = 0;

  std::span<const TRowPiece> PiecesOf(const TPlacedRow& row) const {
    return std::span<const TRowPiece>(Pieces).subspan(static_cast<size_t>(row.FirstPiece),
                                                      static_cast<size_t>(row.PieceCount));
  }
};

enum class LayoutProblem {
  kNone,
  kRowTooWide,  // wrapping off: a row of 700 pixels or more; wrapping on: one word that wide
  kTooTall,     // the rows do not fit in the frame's height
};

struct TLayoutCheck {
  LayoutProblem Problem = LayoutProblem::kNone;
  std::string Row;  // the row that is too wide, as plain text
  int Rows = 0;     // rows the line needs
};

// Whether a line is drawn by its blocks: lines placed by their blocks (the tolerant reader's), cues that
// share the screen (more than one block), or any line when wrapping is on. Otherwise it is drawn as Text1
// and Text2 by PlaceLine, as ever.
bool UsesBlockDrawing(const TSubtitleLine& line, LinePlacement placement, const ConversionSettings& settings);

// An engine with the settings' font in `style` selected. Styles other than the settings' own get
// engines of their own (one per style and thread), so that switching between an italic span and
// upright text does not throw away the shaped rows of either.
TextEngine& StyledEngine(TextEngine& engine, const ConversionSettings& settings, int style);

// Lays out the line's rows in a frame of `frame_height` rows. On a problem the layout is incomplete.
TLayoutCheck LayOutBlocks(TextEngine& engine, const TSubtitleLine& line, const ConversionSettings& settings,
                          int frame_height, TBlockLayout& layout);

}  // namespace quilldeck
