// The text engine puts its parts together: faces (font_faces), glyph bitmaps (glyph_cache), shaping
// (row_shaper); here rows are laid out into placed glyphs, kept by their text, and drawn.
#include "render/text_engine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/bounded_cache.h"
#include "render/font_faces.h"
#include "render/font_fallback.h"
#include "render/glyph_cache.h"
#include "render/row_shaper.h"

namespace quilldeck {
namespace {

// A row is laid out no further than this (26.6): glyphs beyond lie outside any frame, and pixel
// coordinates stay far from the limits of int.
constexpr FT_Pos kMaxPen = FT_Pos{1} << 30;

// A line's rows are measured, placed and drawn in turn: remembering the last 32 saves 55 million
// instructions of the benchmark film's 542 million. Keeping every row of a film saves little more (the
// width check measures without them) and leaves 1.6 MB of fresh memory behind, 390 page faults.
constexpr size_t kMaxShapedRows = 32;
constexpr size_t kRowBlockBytes = size_t{32} << 10;

struct PlacedGlyph {
  const GlyphBitmap* Glyph = nullptr;  // owned by the glyph cache
  int X = 0;  // bitmap's top-left in the cell: x from the cell's left, y from its top
  int Y = 0;
  int PenX = 0;  // the glyph's origin in the cell, where its smooth forms are placed from
  int PenY = 0;
  int Face = -1;  // the selected face (-1) or a fallback face
  uint32_t GlyphId = 0;
};

// A row laid out in the selected font: glyphs in display order, left to right, placed in the cell.
struct ShapedRow {
  std::string_view Text;  // the key, kept in the row cache's memory
  std::span<const PlacedGlyph> Glyphs;
  std::span<const PixelRect> Lines;  // underline and strike-out, in cell coordinates
  PixelRect Ink;
  int Width = 0;
};

// Keeps the bits of a byte whose pixels (x + i) lie within the area's columns.
uint8_t ClipByte(int x, uint8_t bits, const PixelRect& area) {
  uint32_t b = bits;
  if (x < area.Left) b &= x + 8 <= area.Left ? 0u : ~((1u << (area.Left - x)) - 1);
  if (x + 8 > area.Right) b &= x >= area.Right ? 0u : (1u << (area.Right - x)) - 1;
  return static_cast<uint8_t>(b);
}

}  // namespace

// Ownership: the engine owns its faces, glyphs, shaper and rows; all of it dies with the engine. Rows
// point into the glyph cache, so the glyphs go only with the rows (DropFontState).
class TextEngine::Impl {
 public:
  Impl() : fallback_(faces_.Library()), rows_(kMaxShapedRows, kRowBlockBytes) {}

  // Rows point into the glyph cache: they go first.
  ~Impl() { DropFontState(FontState::kGlyphs); }

  void Select(const FontSpec& spec) {
    if (selected_ && spec == spec_) return;
    DropFontState(FontState::kSelection);
    face_ = faces_.Select(spec);
    glyphs_.SetFace(face_);
    fallback_.Select(spec, face_);
    shaper_.SetFace(face_.Face, &fallback_);
    spec_ = spec;
    selected_ = true;
  }

  bool IsSelected(std::string_view name, int size_pt, int style, int charset) const {
    return selected_ && spec_.Name == name && spec_.SizePt == size_pt && spec_.Style == style &&
           spec_.Charset == charset;
  }

  void SetMeasuringOnly(bool measuring) { measuring_only_ = measuring; }

  void ShapeEveryRowWhole() {
    shaper_.ShapeEveryRowWhole();
    DropRows();
  }

  const SelectedFace& Face() {
    EnsureSelected();
    return face_.Info;
  }

  TextExtent Measure(std::string_view text) {
    if (text.empty()) return {};
    EnsureSelected();
    const int height = face_.Info.Ascent + face_.Info.Descent;
    if (measuring_only_) {
      if (const std::optional<int> width = WidthByWords(text)) return {*width, height};
    }
    return {Shaped(text).Width, height};
  }

  PixelRect InkBox(std::string_view text) {
    if (text.empty()) return {};
    return Shaped(text).Ink;
  }

  void RowCoverage(std::string_view text, int x, int y, const PixelRect& clip, int margin, BitMask& mask,
                   bool word_aligned);
  void AddRowCoverage(std::string_view text, int x, int y, const PixelRect& clip, BitMask& mask);
  void DrawText(TLinePicture& picture, int x, int y, std::string_view text, Pixel color);
  PixelRect SmoothInkBox(std::string_view text, FT_Pos grow);
  void AddSmoothCoverage(std::string_view text, int x, int y, FT_Pos grow, PictureBlock& block);

 private:
  const GlyphBitmap* Smooth(const PlacedGlyph& placed, FT_Pos grow) {
    return glyphs_.GetSmooth(placed.Face < 0 ? face_ : fallback_.Setup(placed.Face), placed.GlyphId, grow);
  }

  // What depends on the font, from the least to the most: kSelection is what the selected font alone
  // uses (the shaping font and its words, the laid-out rows); kGlyphs adds every glyph bitmap.
  enum class FontState { kSelection, kGlyphs };

  // The one place that drops font-dependent state.
  void DropFontState(FontState what) {
    selected_ = false;
    shaper_.DropFace();
    DropRows();
    if (what == FontState::kGlyphs) glyphs_.Clear();
  }

  void DropRows() { rows_.Clear(); }

  void EnsureSelected() {
    if (!selected_) Select(FontSpec{});
  }

  const ShapedRow& Shaped(std::string_view text);
  ShapedRow LayOut(std::string_view text);
  std::optional<int> WidthByWords(std::string_view text);
  void OrCoverage(const ShapedRow& row, int x, int y, const PixelRect& area, BitMask& mask);

  FontFaces faces_;
  // Faces for the characters the selected one lacks; opened with faces_' library, so declared after it.
  FallbackFaces fallback_;
  GlyphCache glyphs_;
  RowShaper shaper_;
  bool selected_ = false;
  bool measuring_only_ = false;
  FontSpec spec_;
  FaceSetup face_;

  // Laid-out rows by their text.
  BoundedCache<ShapedRow> rows_;
  // Working storage of LayOut.
  std::vector<PlacedGlyph> placed_;
};

const ShapedRow& TextEngine::Impl::Shaped(std::string_view text) {
  EnsureSelected();
  const uint64_t hash = HashBytes(text);
  const ShapedRow* row = rows_.Find(hash, [text](const ShapedRow& r) { return r.Text == text; });
  if (row == nullptr) {
    // Before a new row: nothing points into the caches now.
    if (glyphs_.Full()) {
      DropRows();
      glyphs_.Clear();
    }
    if (rows_.Full()) DropRows();
    row = rows_.Insert(hash, LayOut(text));
  }
  return *row;
}

// The width LayOut would give, from the advances of the row's remembered words alone; nothing where the
// row is not shaped a word at a time, or where its pen could pass the layout's limit.
std::optional<int> TextEngine::Impl::WidthByWords(std::string_view text) {
  const uint64_t hash = HashBytes(text);
  if (const ShapedRow* row = rows_.Find(hash, [text](const ShapedRow& r) { return r.Text == text; })) {
    return row->Width;
  }
  const std::optional<RowAdvance> advance = shaper_.Advance(text);
  if (!advance) return std::nullopt;
  const int64_t growth = face_.Embolden * int64_t{advance->Advancing};
  if (advance->Reach + std::abs(growth) > kMaxPen) return std::nullopt;
  return std::max(RoundPixels(static_cast<FT_Pos>(advance->Pen + growth)), 0);
}

// The row's glyphs placed pen position after pen position, the underline and strike-out rows, and the
// box of all of it; its arrays go into the row cache's memory.
ShapedRow TextEngine::Impl::LayOut(std::string_view text) {
  ShapedRow row;
  const std::span<const char> kept_text = rows_.Keep(std::span<const char>(text));
  row.Text = {kept_text.data(), kept_text.size()};
  placed_.clear();
  FT_Pos pen = 0;
  for (const ShapedGlyph& shaped : shaper_.Shape(text)) {
    const GlyphBitmap* glyph =
        shaped.Face < 0 ? glyphs_.Get(shaped.Glyph) : glyphs_.Get(fallback_.Setup(shaped.Face), shaped.Glyph);
    if (glyph->Rows > 0) {
      PlacedGlyph placed;
      placed.Glyph = glyph;
      placed.PenX = RoundPixels(pen + shaped.XOffset);
      placed.PenY = face_.Info.Ascent - RoundPixels(shaped.YOffset);
      placed.X = placed.PenX + glyph->Left;
      placed.Y = placed.PenY - glyph->Top;
      placed.Face = shaped.Face;
      placed.GlyphId = shaped.Glyph;
      row.Ink = row.Ink.United({placed.X, placed.Y, placed.X + glyph->Width, placed.Y + glyph->Rows});
      placed_.push_back(placed);
    }
    pen += shaped.XAdvance;
    if (shaped.XAdvance != 0) pen += face_.Embolden;
    if (pen > kMaxPen || pen < -kMaxPen) break;
  }
  row.Width = std::max(RoundPixels(pen), 0);
  std::array<PixelRect, 2> lines;
  size_t line_count = 0;
  for (const Decoration& d : {face_.Underline, face_.Strikeout}) {
    if (d.Thickness > 0 && row.Width > 0) {
      const PixelRect line{0, d.Top, row.Width, d.Top + d.Thickness};
      lines[line_count++] = line;
      row.Ink = row.Ink.United(line);
    }
  }
  row.Glyphs = rows_.Keep(std::span<const PlacedGlyph>(placed_));
  row.Lines = rows_.Keep(std::span<const PixelRect>(lines.data(), line_count));
  return row;
}

void TextEngine::Impl::RowCoverage(std::string_view text, int x, int y, const PixelRect& clip, int margin,
                                   BitMask& mask, bool word_aligned) {
  if (text.empty()) {
    mask.Reset({});
    return;
  }
  const ShapedRow& row = Shaped(text);
  const PixelRect area = row.Ink.Shifted(x, y).Intersected(clip);
  if (area.Empty()) {
    mask.Reset({});
    return;
  }
  PixelRect grown = area.Grown(margin);
  if (word_aligned) {
    constexpr int kBits = BitMask::kBitsPerWord;
    grown.Left -= ((grown.Left % kBits) + kBits) % kBits;
  }
  mask.Reset(grown);
  OrCoverage(row, x, y, area, mask);
}

void TextEngine::Impl::AddRowCoverage(std::string_view text, int x, int y, const PixelRect& clip,
                                      BitMask& mask) {
  if (text.empty()) return;
  const ShapedRow& row = Shaped(text);
  const PixelRect area = row.Ink.Shifted(x, y).Intersected(clip).Intersected(mask.Area());
  if (!area.Empty()) OrCoverage(row, x, y, area, mask);
}

// ORs the row's glyph pixels at (x, y) that lie within `area` (inside the mask's area) into the mask.
void TextEngine::Impl::OrCoverage(const ShapedRow& row, int x, int y, const PixelRect& area, BitMask& mask) {
  const PixelRect& mask_area = mask.Area();
  const int words = mask.WordsPerRow();
  for (const PlacedGlyph& placed : row.Glyphs) {
    const GlyphBitmap& g = *placed.Glyph;
    const int left = x + placed.X;
    const int top = y + placed.Y;
    if (!g.RowWords.empty() && left >= area.Left && left + g.Width <= area.Right) {
      // The glyph's columns all lie inside: each row goes in whole, clipped only to the area's rows.
      const int bit = left - mask_area.Left;
      const int word = bit / BitMask::kBitsPerWord;
      const int shift = bit % BitMask::kBitsPerWord;
      const int first = std::max(0, area.Top - top);
      const int last = std::min(g.Rows, area.Bottom - top);
      for (int r = first; r < last; ++r) {
        uint64_t* out = mask.Row(top + r - mask_area.Top);
        const uint64_t bits = g.RowWords[static_cast<size_t>(r)];
        out[word] |= bits << shift;
        if (shift != 0 && word + 1 < words) out[word + 1] |= bits >> (BitMask::kBitsPerWord - shift);
      }
      continue;
    }
    for (int r = 0; r < g.Rows; ++r) {
      const int fy = top + r;
      if (fy < area.Top || fy >= area.Bottom) continue;
      const uint8_t* bits = g.Bits.data() + static_cast<size_t>(r) * g.BytesPerRow;
      for (int k = 0; k < g.BytesPerRow; ++k) {
        mask.OrByte(left + 8 * k, fy, ClipByte(left + 8 * k, bits[k], area));
      }
    }
  }
  for (const PixelRect& line : row.Lines) mask.SetRect(line.Shifted(x, y).Intersected(area));
}

void TextEngine::Impl::DrawText(TLinePicture& picture, int x, int y, std::string_view text, Pixel color) {
  if (text.empty()) return;
  const ShapedRow& row = Shaped(text);
  const PixelRect frame{0, 0, picture.Width, picture.Height};
  for (const PlacedGlyph& placed : row.Glyphs) {
    const GlyphBitmap& g = *placed.Glyph;
    for (int r = 0; r < g.Rows; ++r) {
      for (int c = 0; c < g.Width; ++c) {
        const int px = x + placed.X + c;
        const int py = y + placed.Y + r;
        if (g.Pixel(c, r) && frame.Contains(px, py)) picture.Row(py)[px] = color;
      }
    }
  }
  for (const PixelRect& line : row.Lines) {
    const PixelRect r = line.Shifted(x, y).Intersected(frame);
    for (int py = r.Top; py < r.Bottom; ++py) {
      for (int px = r.Left; px < r.Right; ++px) picture.Row(py)[px] = color;
    }
  }
}

PixelRect TextEngine::Impl::SmoothInkBox(std::string_view text, FT_Pos grow) {
  if (text.empty()) return {};
  const ShapedRow& row = Shaped(text);
  PixelRect box;
  for (const PlacedGlyph& placed : row.Glyphs) {
    const GlyphBitmap& g = *Smooth(placed, grow);
    box = box.United(PixelRect{0, 0, g.Width, g.Rows}.Shifted(placed.PenX + g.Left, placed.PenY - g.Top));
  }
  for (const PixelRect& line : row.Lines) box = box.United(line.Grown(RoundPixels(grow)));
  return box;
}

void TextEngine::Impl::AddSmoothCoverage(std::string_view text, int x, int y, FT_Pos grow,
                                         PictureBlock& block) {
  if (text.empty()) return;
  const ShapedRow& row = Shaped(text);
  const PixelRect area{block.X, block.Y, block.X + block.Width, block.Y + block.Height};
  // Max of each pixel of the glyph's bitmap at (left, top) into the plane, within the block.
  auto add = [&](const GlyphBitmap& g, int left, int top, std::vector<uint8_t>& plane) {
    const PixelRect at = PixelRect{left, top, left + g.Width, top + g.Rows}.Intersected(area);
    for (int py = at.Top; py < at.Bottom; ++py) {
      const uint8_t* src = g.Bits.data() + static_cast<size_t>(py - top) * g.BytesPerRow + (at.Left - left);
      uint8_t* dst = plane.data() + static_cast<size_t>(py - area.Top) * block.Width + (at.Left - area.Left);
      for (int i = 0; i < at.Width(); ++i) dst[i] = std::max(dst[i], src[i]);
    }
  };
  for (const PlacedGlyph& placed : row.Glyphs) {
    const int pen_x = x + placed.PenX;
    const int pen_y = y + placed.PenY;
    const GlyphBitmap& fill = *Smooth(placed, 0);
    add(fill, pen_x + fill.Left, pen_y - fill.Top, block.Fill);
    const GlyphBitmap& body = *Smooth(placed, grow);
    add(body, pen_x + body.Left, pen_y - body.Top, block.Body);
  }
  auto set = [&](const PixelRect& r, std::vector<uint8_t>& plane) {
    const PixelRect at = r.Intersected(area);
    for (int py = at.Top; py < at.Bottom; ++py)
      std::fill_n(
          plane.begin() + static_cast<std::ptrdiff_t>(py - area.Top) * block.Width + (at.Left - area.Left),
          at.Width(), uint8_t{255});
  };
  for (const PixelRect& line : row.Lines) {
    set(line.Shifted(x, y), block.Fill);
    set(line.Shifted(x, y).Grown(RoundPixels(grow)), block.Body);
  }
}

TextEngine::TextEngine() : impl_(std::make_unique<Impl>()) {}
TextEngine::~TextEngine() = default;

void TextEngine::SelectFont(const FontSpec& spec) {
  impl_->Select(spec);
}
void TextEngine::SelectFont(std::string_view name, int size_pt, int style, int charset) {
  if (!impl_->IsSelected(name, size_pt, style, charset)) {
    impl_->Select(FontSpec{std::string(name), size_pt, style, charset});
  }
}
TextExtent TextEngine::Measure(std::string_view utf8) {
  return impl_->Measure(utf8);
}
const SelectedFace& TextEngine::Face() {
  return impl_->Face();
}
PixelRect TextEngine::InkBox(std::string_view utf8) {
  return impl_->InkBox(utf8);
}
void TextEngine::RowCoverage(std::string_view utf8, int x, int y, const PixelRect& clip, int margin,
                             BitMask& mask, bool word_aligned) {
  impl_->RowCoverage(utf8, x, y, clip, margin, mask, word_aligned);
}
void TextEngine::AddRowCoverage(std::string_view utf8, int x, int y, const PixelRect& clip, BitMask& mask) {
  impl_->AddRowCoverage(utf8, x, y, clip, mask);
}
PixelRect TextEngine::SmoothInkBox(std::string_view utf8, long grow) {
  return impl_->SmoothInkBox(utf8, grow);
}
void TextEngine::AddSmoothCoverage(std::string_view utf8, int x, int y, long grow, PictureBlock& block) {
  impl_->AddSmoothCoverage(utf8, x, y, grow, block);
}
void TextEngine::SetMeasuringOnly(bool measuring) {
  impl_->SetMeasuringOnly(measuring);
}
void TextEngine::ShapeEveryRowWhole() {
  impl_->ShapeEveryRowWhole();
}
void TextEngine::DrawText(TLinePicture& picture, int x, int y, std::string_view utf8, Pixel color) {
  impl_->DrawText(picture, x, y, utf8, color);
}

}  // namespace quilldeck
