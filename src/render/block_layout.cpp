#include "render/block_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "render/bidi_runs.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/line_wrap.h"
#include "render/renderer.h"
#include "render/renderer_memory.h"
#include "render/width_check.h"

namespace quilldeck {

namespace {

// The same margins as PlaceLine's: a one- or two-row block at the bottom lands where PlaceLine puts it.
constexpr int kSideMargin = 4;
constexpr int kEdgeMargin = 40;
constexpr int kBandTail = 6;

enum Zone { kBottom = 0, kMiddle = 1, kTop = 2, kZones = 3 };
enum Side { kLeft, kCentre, kRight };

// Numeric-keypad alignment: 1-3 bottom, 4-6 middle, 7-9 top.
Zone ZoneOf(int alignment) {
  if (alignment >= 7 && alignment <= 9) return kTop;
  if (alignment >= 4 && alignment <= 6) return kMiddle;
  return kBottom;
}

Side SideOf(int alignment, std::string_view align_text) {
  if (alignment >= 1 && alignment <= 9) {
    switch (alignment % 3) {
      case 1:
        return kLeft;
      case 0:
        return kRight;
      default:
        return kCentre;
    }
  }
  if (align_text == "left") return kLeft;
  if (align_text == "right") return kRight;
  return kCentre;
}

int RowX(Side side, int width) {
  switch (side) {
    case kLeft:
      return kSideMargin;
    case kRight:
      return kFrameWidth - width - kSideMargin;
    default:
      return kFrameWidth / 2 - width / 2;
  }
}

struct SpanRef {
  std::string_view Text;
  int Style = 0;  // the whole font style
};

// One row of the source with its spans laid end to end: byte offsets into the joined text map back to
// spans. A row of one span (most rows) is its span's text, joined from nothing.
class SourceRow {
 public:
  explicit SourceRow(std::span<const SpanRef> spans) : spans_(spans) {
    if (spans_.size() == 1) {
      text_ = spans_.front().Text;
      return;
    }
    for (const SpanRef& s : spans_) {
      starts_.push_back(joined_.size());
      joined_.append(s.Text);
    }
    text_ = joined_;
  }
  // Not copied: text_ may point into joined_.
  SourceRow(const SourceRow&) = delete;
  SourceRow& operator=(const SourceRow&) = delete;
  std::string_view Text() const { return text_; }

  // The pieces of bytes [begin, end), one per span they touch, measured and placed from x = 0: left to
  // right, or right to left in a row whose first strong character is right-to-left (each piece keeps
  // its own bidi order; a single piece is shaped whole). The pieces are appended to `out` when given.
  int Pieces(Renderer& renderer, const ConversionSettings& settings, size_t begin, size_t end,
             std::vector<TRowPiece>* out) const {
    int x = 0;
    const size_t first = out ? out->size() : 0;
    for (size_t k = 0; k < spans_.size(); ++k) {
      const size_t start = starts_.empty() ? 0 : starts_[k];
      const size_t from = std::max(begin, start);
      const size_t to = std::min(end, start + spans_[k].Text.size());
      if (from >= to) continue;
      const std::string_view text = spans_[k].Text.substr(from - start, to - from);
      const int width = std::abs(renderer.StyledEngine(settings, spans_[k].Style).Measure(text).Width);
      if (out) out->push_back({text, spans_[k].Style, x});
      x += width;
    }
    if (out && out->size() - first > 1 && RightToLeft()) {
      // Mirror: a piece that started at x now ends at total - x.
      for (size_t i = first; i < out->size(); ++i) {
        const int next = i + 1 < out->size() ? (*out)[i + 1].X : x;
        (*out)[i].X = x - next;
      }
    }
    // In a 16:9 frame the row is squeezed as a whole towards its left edge: the pieces keep their
    // places as shaped, the row takes its squeezed width.
    return settings.Anamorphic ? SqueezedWidth(x) : x;
  }

  bool RightToLeft() const { return StartsRightToLeft(text_); }

 private:
  std::span<const SpanRef> spans_;
  std::string_view text_;
  std::string joined_;
  std::vector<size_t> starts_;
};

// A row of the pieces from `first_piece` to the end of the list, `width` wide, not yet placed.
TPlacedRow RowOfPieces(const std::vector<TRowPiece>& pieces, size_t first_piece, int width) {
  TPlacedRow row;
  row.FirstPiece = static_cast<int>(first_piece);
  row.PieceCount = static_cast<int>(pieces.size() - first_piece);
  row.Width = width;
  return row;
}

// A word's pieces are cut this much narrower than a row may be, so that the rows they end up in, which
// may measure a pixel or two more than their words, still fit.
constexpr int kCutWordMargin = 8;

// A word wider than a row may be, cut into tokens that fit: at its no-break spaces first (which then
// stand as blanks between the tokens), then, for a part still too wide, between grapheme clusters, each
// token as long as fits.
// Returns whether a part had to be cut inside.
bool CutWideWord(Renderer& renderer, const ConversionSettings& settings, const SourceRow& row,
                 const TWrapToken& word, std::vector<TWrapToken>& out) {
  bool inside = false;
  const int limit = kMaxRowWidth - kCutWordMargin;
  const std::string_view text = row.Text().substr(word.Begin, word.End - word.Begin);
  std::vector<TWrapToken> parts;
  size_t from = 0;
  for (const size_t nbsp : NoBreakSpaces(text)) {
    if (nbsp > from) parts.push_back({word.Begin + from, word.Begin + nbsp, word.Begin + nbsp + 2});
    from = nbsp + 2;
  }
  if (from < text.size()) parts.push_back({word.Begin + from, word.End, word.End});
  if (!parts.empty()) parts.back().GapEnd = word.GapEnd;
  for (const TWrapToken& part : parts) {
    if (row.Pieces(renderer, settings, part.Begin, part.End, nullptr) <= limit) {
      out.push_back(part);
      continue;
    }
    inside = true;
    const std::string_view part_text = row.Text().substr(part.Begin, part.End - part.Begin);
    std::vector<size_t> ends = GraphemeBoundaries(part_text);
    for (size_t& end : ends) end += part.Begin;
    ends.push_back(part.End);
    size_t start = part.Begin;
    size_t fits = start;  // the end of the longest run of clusters from `start` that fits
    for (const size_t end : ends) {
      if (row.Pieces(renderer, settings, start, end, nullptr) <= limit) {
        fits = end;
        continue;
      }
      if (fits > start) {
        out.push_back({start, fits, fits});
        start = fits;
      }
      // The cluster that did not fit starts the next token; alone wider than a row, it stands alone.
      if (row.Pieces(renderer, settings, start, end, nullptr) > limit) {
        out.push_back({start, end, end});
        start = end;
      }
      fits = end;
    }
    if (start < part.End) {
      out.push_back({start, part.End, part.GapEnd});
    } else {
      out.back().GapEnd = part.GapEnd;
    }
  }
  return inside;
}

// Breaks a row that is too wide into balanced rows, each at most kMaxRowWidth wide, their pieces
// appended to `pieces`. A word wider than a row is cut (CutWideWord), which `cut` records. False, with
// nothing appended, when the row has no word or a single character is wider than a row.
bool WrapRow(Renderer& renderer, const ConversionSettings& settings, const SourceRow& row, Zone zone,
             Side side, std::vector<TRowPiece>& pieces, std::vector<TStagedRow>& staged, WordCut& cut) {
  std::vector<TWrapToken> tokens = WrapTokens(row.Text(), renderer.Memory().Breaker);
  if (tokens.empty()) return false;
  std::vector<int> words, gaps;
  for (const TWrapToken& t : tokens) words.push_back(row.Pieces(renderer, settings, t.Begin, t.End, nullptr));
  if (std::any_of(words.begin(), words.end(), [](int width) { return width > kMaxRowWidth; })) {
    std::vector<TWrapToken> parts;
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (words[i] > kMaxRowWidth) {
        const bool inside = CutWideWord(renderer, settings, row, tokens[i], parts);
        cut = std::max(cut, inside ? WordCut::kInsideWord : WordCut::kAtNoBreakSpaces);
      } else {
        parts.push_back(tokens[i]);
      }
    }
    tokens = std::move(parts);
    words.clear();
    for (const TWrapToken& t : tokens)
      words.push_back(row.Pieces(renderer, settings, t.Begin, t.End, nullptr));
  }
  for (const TWrapToken& t : tokens) gaps.push_back(row.Pieces(renderer, settings, t.End, t.GapEnd, nullptr));
  // Words measured one by one may add up a pixel or two differently from the row they end up in; a
  // row that comes out too wide has the limit lowered by its excess and the rows chosen again.
  const size_t pieces_before = pieces.size();
  const size_t staged_before = staged.size();
  int limit = kMaxRowWidth;
  for (;;) {
    const std::vector<size_t> starts = BalancedRowStarts(words, gaps, limit);
    if (starts.empty()) return false;
    int excess = 0;
    for (size_t r = 0; r < starts.size(); ++r) {
      const size_t last = (r + 1 < starts.size() ? starts[r + 1] : tokens.size()) - 1;
      const size_t first_piece = pieces.size();
      const int width = row.Pieces(renderer, settings, tokens[starts[r]].Begin, tokens[last].End, &pieces);
      staged.push_back({RowOfPieces(pieces, first_piece, width), zone, side});
      excess = std::max(excess, width - kMaxRowWidth);
    }
    if (excess == 0) return true;
    pieces.resize(pieces_before);
    staged.resize(staged_before);
    limit -= excess;
  }
}

}  // namespace

bool UsesBlockDrawing(const TSubtitleLine& line, LinePlacement placement,
                      const ConversionSettings& settings) {
  return settings.WrapRows || placement == LinePlacement::kBlocks || line.Blocks.size() > 1;
}

TLayoutCheck LayOutBlocks(Renderer& renderer, const TSubtitleLine& line, const ConversionSettings& settings,
                          int frame_height, TBlockLayout& layout) {
  layout.Rows.clear();
  layout.Pieces.clear();
  TLayoutCheck check;
  const SelectedFace& face = renderer.StyledEngine(settings, settings.FontStyle).Face();
  const int row_height = face.Ascent + face.Descent;
  const int pitch = row_height - settings.OffsetOr;
  // Rows of n stacked: an overlap larger than the rows (tiny fonts) stacks them upward, so the block's
  // extent runs from the lowest to the highest offset of a row.
  auto lowest_offset = [&](int n) { return std::min(0, (n - 1) * pitch); };
  auto extent = [&](int n) { return std::abs((n - 1) * pitch) + row_height; };

  // The rows in the source's order; placed zone by zone below.
  std::vector<TStagedRow>& staged = layout.Staged;
  staged.clear();
  auto add_row = [&](std::span<const SpanRef> spans, int alignment) -> bool {
    const SourceRow row(spans);
    const Zone zone = ZoneOf(alignment);
    const Side side = SideOf(alignment, settings.AlignText());
    const size_t first_piece = layout.Pieces.size();
    const int width = row.Pieces(renderer, settings, 0, row.Text().size(), &layout.Pieces);
    if (layout.Pieces.size() == first_piece) return true;
    if (width <= kMaxRowWidth) {
      staged.push_back({RowOfPieces(layout.Pieces, first_piece, width), zone, side});
      return true;
    }
    layout.Pieces.resize(first_piece);
    if (settings.WrapRows && WrapRow(renderer, settings, row, zone, side, layout.Pieces, staged, check.Cut))
      return true;
    check.Problem = LayoutProblem::kRowTooWide;
    check.Row = row.Text();
    return false;
  };
  std::vector<SpanRef> spans;
  for (const TTextBlock& block : line.Blocks) {
    for (const TStyledRow& source : block.Rows) {
      spans.clear();
      for (const TTextSpan& span : source) spans.push_back({span.Text, settings.FontStyle | span.Style});
      if (!add_row(spans, block.Alignment)) return check;
    }
  }

  std::array<int, kZones> zone_rows{};
  for (const TStagedRow& s : staged) ++zone_rows[static_cast<size_t>(s.Place)];
  int total_height = 0;
  for (const int n : zone_rows) {
    check.Rows += n;
    if (n > 0) total_height += extent(n);
  }
  if (total_height > frame_height) {
    check.Problem = LayoutProblem::kTooTall;
    return check;
  }

  int band_bottom = 0;
  int band_top = frame_height;
  for (int z = 0; z < kZones; ++z) {
    const int n = zone_rows[static_cast<size_t>(z)];
    if (n == 0) continue;
    const int block_height = extent(n);
    int top = 0;
    if (z == kBottom) {
      // The first row's cell ends 40 + Offset rows above the bottom edge and a second row hangs below
      // it, as PlaceLine has it; a third and further rows push the block up.
      top = frame_height - row_height - kEdgeMargin - settings.Offset - std::max(n - 2, 0) * pitch;
    } else if (z == kTop) {
      top = kEdgeMargin + settings.Offset;
    } else {
      top = (frame_height - block_height) / 2 - lowest_offset(n);
    }
    top = std::clamp(top, -lowest_offset(n), frame_height - block_height - lowest_offset(n));
    int i = 0;
    for (const TStagedRow& s : staged) {
      if (s.Place != z) continue;
      TPlacedRow row = s.Row;
      row.Height = row_height;
      row.Y = top + i * pitch;
      row.X = RowX(static_cast<Side>(s.Align), row.Width);
      band_top = std::min(band_top, row.Y);
      band_bottom = std::max(band_bottom, row.Y + row_height + kBandTail);
      layout.Rows.push_back(row);
      ++i;
    }
    // A single row at the bottom gets the band PlaceLine gives it.
    if (z == kBottom && n == 1)
      band_bottom = std::max(band_bottom, top + row_height - settings.OffsetOr + kBandTail);
  }
  if (layout.Rows.empty()) {
    // Nothing to draw: the empty band PlaceLine gives a line without text.
    const TLineLayout empty =
        PlaceLine(frame_height, settings.AlignText(), settings.Offset, settings.OffsetOr, 0, 0, 0, 0);
    layout.BandTop = empty.BandTop;
    layout.BandHeight = empty.BandHeight;
    return check;
  }
  layout.BandTop = band_top - band_top % 2;
  layout.BandHeight = band_bottom - layout.BandTop;
  return check;
}

}  // namespace quilldeck
