#include "render/block_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "render/bidi_runs.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/line_wrap.h"
#include "render/width_check.h"

namespace quilldeck {

namespace {

// The same margins as PlaceLine's: a one- or two-row block at the bottom lands where PlaceLine puts it.
constexpr int kSideMargin = 4;
constexpr int kEdgeMargin = 40;
constexpr int kBandTail = 6;
constexpr int kStyleBits = kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeOut;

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

// One row of the source with its spans laid end to end: byte offsets into the concatenated text map
// back to spans.
class SourceRow {
 public:
  SourceRow(std::span<const SpanRef> spans) : spans_(spans) {
    for (const SpanRef& s : spans_) {
      starts_.push_back(text_.size());
      text_.append(s.Text);
    }
  }
  const std::string& Text() const { return text_; }

  // The pieces of bytes [begin, end), one per span they touch, measured and placed from x = 0: left to
  // right, or right to left in a row whose first strong character is right-to-left (each piece keeps
  // its own bidi order; a single piece is shaped whole).
  int Pieces(TextEngine& engine, const ConversionSettings& settings, size_t begin, size_t end,
             std::vector<TRowPiece>* out) const {
    int x = 0;
    const size_t first = out ? out->size() : 0;
    for (size_t k = 0; k < spans_.size(); ++k) {
      const size_t from = std::max(begin, starts_[k]);
      const size_t to = std::min(end, starts_[k] + spans_[k].Text.size());
      if (from >= to) continue;
      const std::string_view text = spans_[k].Text.substr(from - starts_[k], to - from);
      const int width = std::abs(StyledEngine(engine, settings, spans_[k].Style).Measure(text).Width);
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
  std::string text_;
  std::vector<size_t> starts_;
};

struct ZoneRows {
  std::vector<TPlacedRow> Rows;
  std::vector<Side> Sides;
};

// Breaks a row that is too wide into balanced rows, each at most kMaxRowWidth wide. False when one word
// alone is too wide.
bool WrapRow(TextEngine& engine, const ConversionSettings& settings, const SourceRow& row, Side side,
             ZoneRows& zone) {
  const std::vector<TWrapToken> tokens = WrapTokens(row.Text());
  if (tokens.empty()) return false;
  std::vector<int> words, gaps;
  for (const TWrapToken& t : tokens) {
    words.push_back(row.Pieces(engine, settings, t.Begin, t.End, nullptr));
    gaps.push_back(row.Pieces(engine, settings, t.End, t.GapEnd, nullptr));
  }
  // Words measured one by one may add up a pixel or two differently from the row they end up in; a
  // row that comes out too wide has the limit lowered by its excess and the rows chosen again.
  int limit = kMaxRowWidth;
  for (;;) {
    const std::vector<size_t> starts = BalancedRowStarts(words, gaps, limit);
    if (starts.empty()) return false;
    std::vector<TPlacedRow> rows(starts.size());
    int excess = 0;
    for (size_t r = 0; r < starts.size(); ++r) {
      const size_t last = (r + 1 < starts.size() ? starts[r + 1] : tokens.size()) - 1;
      rows[r].Width =
          row.Pieces(engine, settings, tokens[starts[r]].Begin, tokens[last].End, &rows[r].Pieces);
      excess = std::max(excess, rows[r].Width - kMaxRowWidth);
    }
    if (excess == 0) {
      for (TPlacedRow& placed : rows) {
        zone.Rows.push_back(std::move(placed));
        zone.Sides.push_back(side);
      }
      return true;
    }
    limit -= excess;
  }
}

}  // namespace

bool UsesBlockDrawing(const TSubtitleLine& line, const ConversionSettings& settings) {
  return settings.WrapRows || HasBlocks(line);
}

TextEngine& StyledEngine(TextEngine& engine, const ConversionSettings& settings, int style) {
  if (style == settings.FontStyle) {
    engine.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
    return engine;
  }
  thread_local std::array<std::unique_ptr<TextEngine>, kStyleBits + 1> styled;
  auto& own = styled[static_cast<size_t>(style & kStyleBits)];
  if (!own) own = std::make_unique<TextEngine>();
  own->SelectFont(settings.FontName, settings.FontSize, style, settings.FontCharset);
  return *own;
}

TLayoutCheck LayOutBlocks(TextEngine& engine, const TSubtitleLine& line, const ConversionSettings& settings,
                          int frame_height, TBlockLayout& layout) {
  layout.Rows.clear();
  TLayoutCheck check;
  const SelectedFace& face = StyledEngine(engine, settings, settings.FontStyle).Face();
  const int row_height = face.Ascent + face.Descent;
  const int pitch = row_height - settings.OffsetOr;
  // Rows of n stacked: an overlap larger than the rows (tiny fonts) stacks them upward, so the block's
  // extent runs from the lowest to the highest offset of a row.
  auto lowest_offset = [&](int n) { return std::min(0, (n - 1) * pitch); };
  auto extent = [&](int n) { return std::abs((n - 1) * pitch) + row_height; };

  std::array<ZoneRows, kZones> zones;
  std::vector<SpanRef> spans;
  auto add_row = [&](int alignment) -> bool {
    const SourceRow row(spans);
    const Side side = SideOf(alignment, settings.AlignText());
    ZoneRows& zone = zones[ZoneOf(alignment)];
    TPlacedRow placed;
    placed.Width = row.Pieces(engine, settings, 0, row.Text().size(), &placed.Pieces);
    if (placed.Pieces.empty()) return true;
    if (placed.Width <= kMaxRowWidth) {
      zone.Rows.push_back(std::move(placed));
      zone.Sides.push_back(side);
      return true;
    }
    if (settings.WrapRows && WrapRow(engine, settings, row, side, zone)) return true;
    check.Problem = LayoutProblem::kRowTooWide;
    check.Row = row.Text();
    return false;
  };
  if (line.Blocks.empty()) {
    for (const std::string* text : {&line.Text1, &line.Text2, &line.Text3}) {
      spans.assign({SpanRef{*text, settings.FontStyle}});
      if (!add_row(0)) return check;
    }
  } else {
    for (const TTextBlock& block : line.Blocks) {
      for (const TStyledRow& source : block.Rows) {
        spans.clear();
        for (const TTextSpan& span : source) spans.push_back({span.Text, settings.FontStyle | span.Style});
        if (!add_row(block.Alignment)) return check;
      }
    }
  }

  int total_height = 0;
  for (const ZoneRows& zone : zones) {
    const int n = static_cast<int>(zone.Rows.size());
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
    ZoneRows& zone = zones[static_cast<size_t>(z)];
    const int n = static_cast<int>(zone.Rows.size());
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
    for (int i = 0; i < n; ++i) {
      TPlacedRow& row = zone.Rows[static_cast<size_t>(i)];
      row.Height = row_height;
      row.Y = top + i * pitch;
      row.X = RowX(zone.Sides[static_cast<size_t>(i)], row.Width);
      band_top = std::min(band_top, row.Y);
      band_bottom = std::max(band_bottom, row.Y + row_height + kBandTail);
    }
    // A single row at the bottom gets the band PlaceLine gives it.
    if (z == kBottom && n == 1)
      band_bottom = std::max(band_bottom, top + row_height - settings.OffsetOr + kBandTail);
    for (TPlacedRow& row : zone.Rows) layout.Rows.push_back(std::move(row));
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
