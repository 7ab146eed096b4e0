#include "render/text_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "job/conversion_settings.h"
#include "job/errors.h"
#include "render/bidi_runs.h"
#include "render/font_fallback.h"
#include "render/font_match.h"
#include "render/hash_slots.h"
#include "render/word_shaping.h"

namespace quilldeck {

namespace {

constexpr int kPointsPerInch = 72;
constexpr int kPixelsPerInch = 96;
constexpr uint32_t kSpace = 0x20;
// No character below the combining diacritical marks is a mark.
constexpr uint32_t kFirstMark = 0x300;
// FreeType and HarfBuzz (through hb-ft) give lengths in 26.6 fixed point.
constexpr int kSubpixels = 64;
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
// Synthetic emboldening widens a glyph by about a 24th of the em (at least one pixel).
constexpr int kEmboldenDivisor = 24;
// Synthetic oblique: x += 0.2126 y, FreeType's own slant for oblique faces (16.16 fixed point).
constexpr FT_Fixed kObliqueShear = 0x0366A;
constexpr FT_Fixed kFixedOne = 0x10000;
// FreeType's OS/2 version for a face without the table, and the OS/2 weight from which a face counts
// as bold.
constexpr FT_UShort kNoOs2Table = 0xFFFF;
constexpr FT_UShort kSemiBoldWeight = 600;
// Without an OS/2 table the strike-out sits at this share of the ascent.
constexpr double kFallbackStrikeoutShare = 0.3;

// A row is laid out no further than this (26.6): glyphs beyond lie outside any frame, and pixel
// coordinates stay far from the limits of int.
constexpr FT_Pos kMaxPen = FT_Pos{1} << 30;

// Bounds of the caches; passing one drops that cache whole (see Impl).
constexpr size_t kMaxCachedGlyphs = 8192;
constexpr size_t kMaxShapedRows = 16384;
constexpr size_t kMaxShapedWords = 65536;
constexpr size_t kMaxOpenFaces = 16;
// Fallback faces are kept for the engine's life; past this many, characters no face yet open holds are
// drawn from the selected face (as its empty boxes).
constexpr size_t kMaxFallbackFaces = 16;
// Glyph cache slots of fallback faces start here, clear of the open faces' slots.
constexpr int kFallbackSlotBase = 1 << 20;
// The first block of memory for shaped rows and for shaped words; later blocks grow from it.
constexpr size_t kFirstBlockBytes = size_t{64} << 10;
// Glyph ids below this have a direct slot in the selected font's lookup table.
constexpr uint32_t kDirectGlyphs = 4096;

// 26.6 to whole pixels, halves up; the same rounding for pen positions and widths, so a row's width
// is where the pen stops after its last glyph.
FT_Pos FloorDiv(FT_Pos v, FT_Pos d) {
  return v >= 0 ? v / d : -((-v + d - 1) / d);
}
int RoundPixels(FT_Pos v) {
  return static_cast<int>(FloorDiv(v + kSubpixels / 2, kSubpixels));
}
int CeilPixels(FT_Pos v) {
  return static_cast<int>(-FloorDiv(-v, kSubpixels));
}

// Points to the em height in pixels, halves away from zero; a size of 0 takes the default size.
int EmPixelsForPoints(int points) {
  int64_t pt = points < 0 ? -int64_t{points} : int64_t{points};
  if (pt == 0) pt = TextEngine::kDefaultSizePt;
  const int64_t em = (pt * kPixelsPerInch * 2 + kPointsPerInch) / (2 * kPointsPerInch);
  return static_cast<int>(std::clamp<int64_t>(em, 1, TextEngine::kMaxEmPixels));
}

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

// A glyph rendered without antialiasing. Bits run left to right from the lowest bit of each byte, the
// order the masks use, so a byte can be ORed into a mask with a shift.
struct GlyphBitmap {
  int Left = 0;  // from the pen position to the bitmap's left column
  int Top = 0;   // from the baseline up to the bitmap's top row
  int Width = 0;
  int Rows = 0;
  int BytesPerRow = 0;
  std::vector<uint8_t> Bits;
  // For a glyph at most 64 pixels wide, each row as one word (bit i = pixel i): a row of a mask takes it
  // with one shift instead of a byte at a time.
  std::vector<uint64_t> RowWords;

  bool Pixel(int x, int row) const {
    return (Bits[static_cast<size_t>(row * BytesPerRow + x / 8)] >> (x % 8)) & 1;
  }
};

// Glyph cache key: the face (its slot among the open faces), the em, the synthetic styles and the glyph.
struct GlyphKey {
  int FaceSlot = 0;
  int EmPixels = 0;
  bool Bold = false;
  bool Italic = false;
  uint32_t GlyphId = 0;

  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.FaceSlot);
    h = h * 1000003u + static_cast<uint64_t>(k.EmPixels);
    h = h * 4u + (k.Bold ? 2u : 0u) + (k.Italic ? 1u : 0u);
    h = h * 1000003u + k.GlyphId;
    return std::hash<uint64_t>{}(h);
  }
};

struct PlacedGlyph {
  const GlyphBitmap* Glyph = nullptr;  // owned by the glyph cache
  int X = 0;  // bitmap's top-left in the cell: x from the cell's left, y from its top
  int Y = 0;
};

// A row shaped in the selected font: glyphs in display order, left to right, placed in the cell. The
// glyphs and lines are kept in the engine's memory for rows.
struct ShapedRow {
  std::span<const PlacedGlyph> Glyphs;
  std::span<const PixelRect> Lines;  // underline and strike-out, in cell coordinates
  PixelRect Ink;
  int Width = 0;
};
struct RowEntry {
  std::string_view Text;
  ShapedRow Row;
};

// One glyph as HarfBuzz shaped it, in 26.6.
struct ShapedGlyph {
  hb_codepoint_t Glyph = 0;
  hb_position_t XAdvance = 0;
  hb_position_t XOffset = 0;
  hb_position_t YOffset = 0;
  int Face = -1;  // -1: the selected face; else the fallback face of that number
};

// A piece of a row shaped a word at a time (see ShapeByWords): its code points, its script, whether a
// space follows it, and its glyphs. Text and glyphs are kept in the engine's memory for words.
struct WordEntry {
  hb_script_t Script = HB_SCRIPT_INVALID;
  bool SpaceAfter = false;
  std::span<const uint32_t> Text;
  std::span<const ShapedGlyph> Glyphs;
};

// A copy of `items` in `memory`, which owns it from then on. Only for types that need no destructor.
template <class T>
std::span<const T> KeepIn(std::pmr::memory_resource& memory, std::span<const T> items) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  if (items.empty()) return {};
  void* copy = memory.allocate(items.size_bytes(), alignof(T));
  std::memcpy(copy, items.data(), items.size_bytes());
  return {static_cast<const T*>(copy), items.size()};
}
template <class T>
T* MakeIn(std::pmr::memory_resource& memory, const T& value) {
  static_assert(std::is_trivially_destructible_v<T>);
  return std::construct_at(static_cast<T*>(memory.allocate(sizeof(T), alignof(T))), value);
}

struct FaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;
struct LibraryDeleter {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
struct HbFontDeleter {
  void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct HbBufferDeleter {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

struct OpenFace {
  std::string File;
  int Index = 0;
  FacePtr Face;
};

// A face that draws characters the selected face lacks, sized for the selection that used it last.
struct FallbackSlot {
  std::string File;
  int Index = 0;
  FacePtr Face;
  std::unique_ptr<hb_font_t, HbFontDeleter> Font;  // holds its own reference to Face
  int SizedEm = 0;
  int SizedStyle = 0;  // the bold and italic bits asked for
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
};

// The glyph of each character as the selected face's character map gives it, remembered: shaping asks
// for it once per character of every row, and FreeType looks it up afresh each time. The HarfBuzz font
// that shapes is a child of FreeType's, answering that question from here and passing every other to
// its parent, so the glyphs, and so the rows, are the same.
class NominalGlyphCache {
 public:
  void Clear() { entries_.fill(Entry{}); }

  static hb_bool_t Get(hb_font_t* font, void* data, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
    auto& self = *static_cast<NominalGlyphCache*>(data);
    Entry& entry = self.entries_[unicode % kEntries];
    if (entry.Unicode != unicode) {
      entry.Unicode = unicode;
      entry.Found = hb_font_get_nominal_glyph(hb_font_get_parent(font), unicode, &entry.Glyph);
    }
    *glyph = entry.Glyph;
    return entry.Found;
  }

 private:
  static constexpr size_t kEntries = 1024;
  struct Entry {
    hb_codepoint_t Unicode = 0xFFFFFFFF;  // no character has this number
    hb_codepoint_t Glyph = 0;
    hb_bool_t Found = false;
  };
  std::array<Entry, kEntries> entries_{};
};

struct HbFontFuncsDeleter {
  void operator()(hb_font_funcs_t* f) const { hb_font_funcs_destroy(f); }
};

}  // namespace

// Ownership:
// - The engine owns the FreeType library, every face it opened, the HarfBuzz font of the selection
//   and the caches; all of it dies with the engine.
// - glyphs_: one bitmap per (face, em, synthetic style, glyph id), inserted on first use and dropped
//   whole when it passes kMaxCachedGlyphs or when the open faces are dropped. Shaped rows point into
//   it, so dropping it drops rows_ too.
// - rows_: one shaped row per row text in the selected font, its text, glyphs and lines kept in
//   row_memory_; dropped on every change of font and when it passes kMaxShapedRows.
// - words_: the glyph ids and positions of each piece of a row shaped a word at a time, in the selected
//   font, kept in word_memory_; dropped on every change of font and when it passes kMaxShapedWords. It
//   points nowhere else, so the glyph cache may go without it.
// - faces_: opened on first use and kept (a font chosen again costs no file access); dropped, with
//   both caches, when more than kMaxOpenFaces are open.
class TextEngine::Impl {
 public:
  Impl() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw Error("The font library could not be started");
    library_.reset(library);
    buffer_.reset(hb_buffer_create());
  }

  ~Impl() {
    // The HarfBuzz font holds a reference to its face: release it before the faces go.
    hb_font_.reset();
    DropShapedRows();
    glyphs_.clear();
    faces_.clear();
  }

  void Select(const FontSpec& spec) {
    if (selected_ && spec == spec_) return;
    const bool bold = (spec.Style & kStyleBold) != 0;
    const bool italic = (spec.Style & kStyleItalic) != 0;
    FontMatch match = MatchFont(spec.Name, bold, italic, spec.Charset);

    hb_font_.reset();
    DropShapedRows();
    DropShapedWords();
    std::fill(selected_glyphs_.begin(), selected_glyphs_.end(), nullptr);
    selected_ = false;
    try {
      face_slot_ = OpenFaceSlot(match.File, match.FaceIndex);
    } catch (const Error&) {
      // A remembered file that cannot be read any more is not an answer: fontconfig is asked again.
      if (!match.Remembered) throw;
      match = MatchFont(spec.Name, bold, italic, spec.Charset, FontMatchSource::kFontconfigOnly);
      face_slot_ = OpenFaceSlot(match.File, match.FaceIndex);
    }
    FT_Face face = faces_[static_cast<size_t>(face_slot_)].Face.get();

    face_info_ = {};
    face_info_.Family = match.Family;
    face_info_.EmPixels = EmPixelsForPoints(spec.SizePt);
    face_info_.SyntheticBold = bold && !FaceIsBold(face);
    face_info_.SyntheticItalic = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(face_info_.EmPixels)) != 0) {
      throw Error("The font \"" + match.File + "\" cannot be sized");
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    face_info_.Ascent = std::max(CeilPixels(metrics.ascender), 0);
    face_info_.Descent = std::max(CeilPixels(-metrics.descender), 0);
    embolden_ = face_info_.SyntheticBold
                    ? std::max<FT_Pos>(kSubpixels, (face_info_.EmPixels * kSubpixels / kEmboldenDivisor) &
                                                       ~FT_Pos{kSubpixels - 1})
                    : 0;
    ComputeDecorations(face, spec.Style);

    hb_font_t* freetype_font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(freetype_font, kLoadFlags);
    hb_font_.reset(hb_font_create_sub_font(freetype_font));
    hb_font_destroy(freetype_font);  // the child holds it
    nominal_glyphs_.Clear();
    hb_font_set_funcs(hb_font_.get(), NominalGlyphFuncs(), &nominal_glyphs_, nullptr);
    words_alone_.clear();
    fallback_slots_.clear();
    spec_ = spec;
    selected_ = true;
  }

  void ShapeWholeRows(bool whole) {
    if (whole == whole_rows_) return;
    whole_rows_ = whole;
    DropShapedRows();
  }

  bool IsSelected(std::string_view name, int size_pt, int style, int charset) const {
    return selected_ && spec_.Name == name && spec_.SizePt == size_pt && spec_.Style == style &&
           spec_.Charset == charset;
  }

  const SelectedFace& Face() {
    EnsureSelected();
    return face_info_;
  }

  TextExtent Measure(std::string_view text) {
    if (text.empty()) return {};
    const ShapedRow& row = Shaped(text);
    return {row.Width, face_info_.Ascent + face_info_.Descent};
  }

  PixelRect InkBox(std::string_view text) {
    if (text.empty()) return {};
    return Shaped(text).Ink;
  }

  void RowCoverage(std::string_view text, int x, int y, const PixelRect& clip, int margin, BitMask& mask,
                   bool word_aligned) {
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

  void AddRowCoverage(std::string_view text, int x, int y, const PixelRect& clip, BitMask& mask) {
    if (text.empty()) return;
    const ShapedRow& row = Shaped(text);
    const PixelRect area = row.Ink.Shifted(x, y).Intersected(clip).Intersected(mask.Area());
    if (!area.Empty()) OrCoverage(row, x, y, area, mask);
  }

  // ORs the row's glyph pixels at (x, y) that lie within `area` (inside the mask's area) into the mask.
  void OrCoverage(const ShapedRow& row, int x, int y, const PixelRect& area, BitMask& mask) {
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

  void DrawText(TLinePicture& picture, int x, int y, std::string_view text, Pixel color) {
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

 private:
  void EnsureSelected() {
    if (!selected_) Select(FontSpec{});
  }

  static bool FaceIsBold(FT_Face face) {
    if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 != nullptr && os2->version != kNoOs2Table && os2->usWeightClass >= kSemiBoldWeight;
  }

  // Keeps the bits of a byte whose pixels (x + i) lie within the area's columns.
  static uint8_t ClipByte(int x, uint8_t bits, const PixelRect& area) {
    uint32_t b = bits;
    if (x < area.Left) b &= x + 8 <= area.Left ? 0u : ~((1u << (area.Left - x)) - 1);
    if (x + 8 > area.Right) b &= x >= area.Right ? 0u : (1u << (area.Right - x)) - 1;
    return static_cast<uint8_t>(b);
  }

  int OpenFaceSlot(const std::string& file, int index) {
    for (size_t i = 0; i < faces_.size(); ++i) {
      if (faces_[i].File == file && faces_[i].Index == index) return static_cast<int>(i);
    }
    if (faces_.size() >= kMaxOpenFaces) {
      DropShapedRows();
      std::fill(selected_glyphs_.begin(), selected_glyphs_.end(), nullptr);
      glyphs_.clear();
      faces_.clear();
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library_.get(), file.c_str(), index, &face) != 0) {
      throw Error("The font file \"" + file + "\" cannot be read");
    }
    faces_.push_back({file, index, FacePtr(face)});
    return static_cast<int>(faces_.size() - 1);
  }

  // Underline and strike-out as rows below and above the baseline, from the face's own metrics.
  void ComputeDecorations(FT_Face face, int style) {
    underline_ = {};
    strikeout_ = {};
    const FT_Fixed y_scale = face->size->metrics.y_scale;
    const FT_Pos underline_thickness = FT_MulFix(face->underline_thickness, y_scale);
    const int thickness_px = std::max(RoundPixels(underline_thickness), 1);
    if (style & kStyleUnderline) {
      // underline_position is the centre of the stroke, negative below the baseline.
      const FT_Pos centre = FT_MulFix(face->underline_position, y_scale);
      const int top_below_baseline = RoundPixels(-centre - underline_thickness / 2);
      underline_ = {face_info_.Ascent + top_below_baseline, thickness_px};
    }
    if (style & kStyleStrikeOut) {
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      int top_above_baseline = 0;
      int size_px = thickness_px;
      if (os2 != nullptr && os2->version != kNoOs2Table && os2->yStrikeoutSize > 0) {
        top_above_baseline = RoundPixels(FT_MulFix(os2->yStrikeoutPosition, y_scale));
        size_px = std::max(RoundPixels(FT_MulFix(os2->yStrikeoutSize, y_scale)), 1);
      } else {
        top_above_baseline = static_cast<int>(std::lround(face_info_.Ascent * kFallbackStrikeoutShare));
      }
      strikeout_ = {face_info_.Ascent - top_above_baseline, size_px};
    }
  }

  const GlyphBitmap* Glyph(uint32_t glyph_id) {
    // The low glyph ids of the selection are looked up by index, without hashing.
    const bool direct = glyph_id < kDirectGlyphs;
    if (direct) {
      if (selected_glyphs_.empty()) selected_glyphs_.assign(kDirectGlyphs, nullptr);
      if (const GlyphBitmap* known = selected_glyphs_[glyph_id]; known != nullptr) return known;
    }
    const GlyphKey key{face_slot_, face_info_.EmPixels, face_info_.SyntheticBold, face_info_.SyntheticItalic,
                       glyph_id};
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
      FT_Face face = faces_[static_cast<size_t>(face_slot_)].Face.get();
      it =
          glyphs_
              .emplace(key, RenderGlyph(face, glyph_id, face_info_.SyntheticBold, face_info_.SyntheticItalic))
              .first;
    }
    if (direct) selected_glyphs_[glyph_id] = &it->second;
    return &it->second;
  }

  const GlyphBitmap* Glyph(const ShapedGlyph& shaped) {
    if (shaped.Face < 0) return Glyph(shaped.Glyph);
    FallbackSlot& fallback = SizedFallback(shaped.Face);
    const GlyphKey key{kFallbackSlotBase + shaped.Face, face_info_.EmPixels, fallback.SyntheticBold,
                       fallback.SyntheticItalic, shaped.Glyph};
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
      it = glyphs_
               .emplace(key, RenderGlyph(fallback.Face.get(), shaped.Glyph, fallback.SyntheticBold,
                                         fallback.SyntheticItalic))
               .first;
    }
    return &it->second;
  }

  GlyphBitmap RenderGlyph(FT_Face face, uint32_t glyph_id, bool synthetic_bold, bool synthetic_italic) {
    GlyphBitmap out;
    if (FT_Load_Glyph(face, glyph_id, kLoadFlags) != 0) return out;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synthetic_bold) FT_Outline_Embolden(&slot->outline, embolden_);
      if (synthetic_italic) {
        FT_Matrix shear{kFixedOne, kObliqueShear, 0, kFixedOne};
        FT_Outline_Transform(&slot->outline, &shear);
      }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return out;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0 || bitmap.rows == 0) return out;
    out.Left = slot->bitmap_left;
    out.Top = slot->bitmap_top;
    out.Width = static_cast<int>(bitmap.width);
    out.Rows = static_cast<int>(bitmap.rows);
    out.BytesPerRow = (out.Width + 7) / 8;
    out.Bits.resize(static_cast<size_t>(out.BytesPerRow) * static_cast<size_t>(out.Rows));
    for (int r = 0; r < out.Rows; ++r) {
      const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      uint8_t* dst = out.Bits.data() + static_cast<size_t>(r) * out.BytesPerRow;
      for (int k = 0; k < out.BytesPerRow; ++k) dst[k] = ReverseBits(src[k]);
      // FreeType leaves the padding bits of a row's last byte undefined in principle; clear them.
      if (const int tail = out.Width % 8; tail != 0)
        dst[out.BytesPerRow - 1] &= static_cast<uint8_t>((1u << tail) - 1);
    }
    TrimBlankRows(out);
    if (out.Width <= 64) {
      out.RowWords.resize(static_cast<size_t>(out.Rows));
      for (int r = 0; r < out.Rows; ++r) {
        uint64_t word = 0;
        for (int k = 0; k < out.BytesPerRow; ++k) {
          word |= uint64_t{out.Bits[static_cast<size_t>(r * out.BytesPerRow + k)]} << (8 * k);
        }
        out.RowWords[static_cast<size_t>(r)] = word;
      }
    }
    return out;
  }

  // Hinting can leave blank rows in a bitmap (a space may come back as a blank box); they cover
  // nothing, and keeping them would widen the row's ink box.
  static void TrimBlankRows(GlyphBitmap& g) {
    auto blank = [&](int row) {
      const auto begin = g.Bits.begin() + static_cast<std::ptrdiff_t>(row) * g.BytesPerRow;
      return std::all_of(begin, begin + g.BytesPerRow, [](uint8_t b) { return b == 0; });
    };
    int first = 0;
    while (first < g.Rows && blank(first)) ++first;
    int last = g.Rows;
    while (last > first && blank(last - 1)) --last;
    if (first == last) {
      g = GlyphBitmap{};
      return;
    }
    g.Bits.erase(g.Bits.begin() + static_cast<std::ptrdiff_t>(last) * g.BytesPerRow, g.Bits.end());
    g.Bits.erase(g.Bits.begin(), g.Bits.begin() + static_cast<std::ptrdiff_t>(first) * g.BytesPerRow);
    g.Top -= first;
    g.Rows = last - first;
  }

  const ShapedRow& Shaped(std::string_view text) {
    EnsureSelected();
    for (const RecentRow& recent : recent_rows_) {
      if (recent.Row != nullptr && recent.Text == text) return *recent.Row;
    }
    const uint64_t hash = HashBytes(text);
    const RowEntry* entry = rows_.Find(hash, [text](const RowEntry& e) { return e.Text == text; });
    if (entry == nullptr) {
      if (glyphs_.size() > kMaxCachedGlyphs) {
        DropShapedRows();
        std::fill(selected_glyphs_.begin(), selected_glyphs_.end(), nullptr);
        glyphs_.clear();
      }
      if (rows_.Size() >= kMaxShapedRows) DropShapedRows();
      const ShapedRow row = Shape(text);
      const std::span<const char> kept_text = KeepIn(row_memory_, std::span<const char>(text));
      RowEntry* added = MakeIn(row_memory_, RowEntry{{kept_text.data(), kept_text.size()}, row});
      rows_.Insert(hash, added);
      entry = added;
    }
    recent_rows_[next_recent_row_++ % recent_rows_.size()] = {entry->Text, &entry->Row};
    return entry->Row;
  }

  void DropShapedRows() {
    rows_.Clear();
    row_memory_.release();
    recent_rows_.fill(RecentRow{});
  }

  void DropShapedWords() {
    words_.Clear();
    word_memory_.release();
  }

  // The row's glyphs and lines go into row_memory_.
  ShapedRow Shape(std::string_view text) {
    ShapedRow row;
    DecodeUtf8(text, code_points_);
    VisualRuns(code_points_, runs_);
    placed_.clear();
    FT_Pos pen = 0;
    for (const BidiRun& run : runs_) {
      run_glyphs_.clear();
      const hb_script_t script = RunScript(run);
      if (!ShapeWithFallback(run) && !ShapeByWords(run, script)) {
        ShapeWhole(static_cast<unsigned>(run.Start), run.Length, run.RightToLeft, run_glyphs_);
      }
      // HarfBuzz gives the glyphs of a right-to-left run already in display order.
      for (const ShapedGlyph& shaped : run_glyphs_) {
        const GlyphBitmap* glyph = Glyph(shaped);
        if (glyph->Rows > 0) {
          PlacedGlyph placed;
          placed.Glyph = glyph;
          placed.X = RoundPixels(pen + shaped.XOffset) + glyph->Left;
          placed.Y = face_info_.Ascent - RoundPixels(shaped.YOffset) - glyph->Top;
          row.Ink = row.Ink.United({placed.X, placed.Y, placed.X + glyph->Width, placed.Y + glyph->Rows});
          placed_.push_back(placed);
        }
        pen += shaped.XAdvance;
        if (shaped.XAdvance != 0) pen += embolden_;
        if (pen > kMaxPen || pen < -kMaxPen) break;
      }
      if (pen > kMaxPen || pen < -kMaxPen) break;
    }
    row.Width = std::max(RoundPixels(pen), 0);
    std::array<PixelRect, 2> lines;
    size_t line_count = 0;
    for (const Decoration& d : {underline_, strikeout_}) {
      if (d.Thickness > 0 && row.Width > 0) {
        const PixelRect line{0, d.Top, row.Width, d.Top + d.Thickness};
        lines[line_count++] = line;
        row.Ink = row.Ink.United(line);
      }
    }
    row.Glyphs = KeepIn(row_memory_, std::span<const PlacedGlyph>(placed_));
    row.Lines = KeepIn(row_memory_, std::span<const PixelRect>(lines.data(), line_count));
    return row;
  }

  // Shapes code points [start, start + length) of the row and appends the glyphs to `out`; returns how
  // many of them, at the end, belong to the last cluster. The whole row goes in as context, so that
  // shaping at the ends sees the neighbours. Without a script, HarfBuzz guesses it from the text.
  unsigned ShapeWhole(unsigned start, int length, bool right_to_left, std::vector<ShapedGlyph>& out,
                      hb_script_t script = HB_SCRIPT_INVALID, hb_font_t* font = nullptr, int face = -1) {
    hb_buffer_t* buffer = buffer_.get();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, code_points_.data(), static_cast<int>(code_points_.size()), start, length);
    hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer, script);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font != nullptr ? font : hb_font_.get(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    unsigned last_cluster_glyphs = 0;
    for (unsigned i = 0; i < count; ++i) {
      out.push_back(
          {infos[i].codepoint, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset, face});
      last_cluster_glyphs = infos[i].cluster == infos[count - 1].cluster ? last_cluster_glyphs + 1 : 0;
    }
    return last_cluster_glyphs;
  }

  // The script HarfBuzz guesses for a run: that of its first character with a script of its own.
  hb_script_t RunScript(const BidiRun& run) const {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (int i = run.Start; i < run.Start + run.Length; ++i) {
      const hb_script_t script = hb_unicode_script(unicode, code_points_[static_cast<size_t>(i)]);
      if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
        return script;
      }
    }
    return HB_SCRIPT_INVALID;
  }

  // Shapes a left-to-right run of a simple script a piece at a time, each piece with the run's script:
  // the spaces before a word, the word, and the space after it, whose glyph is left out (the next piece
  // starts with it). Pieces are remembered, so a word shaped once costs a look-up in every later row.
  // This gives the run's own glyphs where the font lets nothing reach further across a space (see
  // FontShapesWordsAlone), where the script's shaper looks at no context, and where no mark follows a space.
  // False, with nothing appended, where the run must be shaped whole.
  bool ShapeByWords(const BidiRun& run, hb_script_t script) {
    if (whole_rows_ || run.RightToLeft) return false;
    switch (script) {
      case HB_SCRIPT_LATIN:
      case HB_SCRIPT_GREEK:
      case HB_SCRIPT_CYRILLIC:
        break;
      default:
        return false;
    }
    if (!FontShapesWordsAlone(script)) return false;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const size_t begin = static_cast<size_t>(run.Start), end = begin + static_cast<size_t>(run.Length);
    for (size_t i = begin; i + 1 < end; ++i) {
      if (code_points_[i] == kSpace && code_points_[i + 1] >= kFirstMark &&
          IsMark(hb_unicode_general_category(unicode, code_points_[i + 1]))) {
        return false;
      }
    }
    for (size_t piece = begin; piece < end;) {
      size_t word_end = piece;
      while (word_end < end && code_points_[word_end] == kSpace) ++word_end;
      while (word_end < end && code_points_[word_end] != kSpace) ++word_end;
      const bool space_after = word_end < end;
      const std::span<const uint32_t> text =
          std::span<const uint32_t>(code_points_).subspan(piece, word_end - piece);
      const uint64_t hash = HashCodePoints(text, static_cast<uint64_t>(script) * 2 + (space_after ? 1 : 0));
      const WordEntry* word = words_.Find(hash, [&](const WordEntry& e) {
        return e.Script == script && e.SpaceAfter == space_after && std::ranges::equal(e.Text, text);
      });
      if (word == nullptr) {
        if (words_.Size() >= kMaxShapedWords) DropShapedWords();
        word_glyphs_.clear();
        const unsigned length = static_cast<unsigned>(word_end - piece) + (space_after ? 1u : 0u);
        const unsigned space_glyphs =
            ShapeWhole(static_cast<unsigned>(piece), static_cast<int>(length), false, word_glyphs_, script);
        // The glyphs of the space after the word: those of its cluster, last in a left-to-right run.
        word_glyphs_.resize(word_glyphs_.size() - (space_after ? space_glyphs : 0));
        WordEntry* added =
            MakeIn(word_memory_, WordEntry{script, space_after, KeepIn(word_memory_, text),
                                           KeepIn(word_memory_, std::span<const ShapedGlyph>(word_glyphs_))});
        words_.Insert(hash, added);
        word = added;
      }
      run_glyphs_.insert(run_glyphs_.end(), word->Glyphs.begin(), word->Glyphs.end());
      piece = word_end;
    }
    return true;
  }

  // Shapes a run that holds characters the selected face lacks but another face has: the run is cut into
  // pieces by the face that draws each character (a mark, a joiner or a variation selector stays with
  // the character before it), each piece shaped in its own face with the whole run as context; the
  // pieces of a right-to-left run are laid out last first. False, with nothing appended, where the
  // selected face holds every character (or no other face holds the missing ones).
  bool ShapeWithFallback(const BidiRun& run) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    piece_faces_.assign(static_cast<size_t>(run.Length), -1);
    bool any = false;
    int previous = -1;
    for (int i = 0; i < run.Length; ++i) {
      const uint32_t c = code_points_[static_cast<size_t>(run.Start + i)];
      int face = previous;
      if (!StaysWithPrevious(unicode, c)) {
        hb_codepoint_t glyph = 0;
        face = hb_font_get_nominal_glyph(hb_font_.get(), c, &glyph) ? -1 : FallbackSlotFor(c);
        any = any || face >= 0;
      }
      piece_faces_[static_cast<size_t>(i)] = face;
      previous = face;
    }
    if (!any) return false;
    pieces_.clear();
    for (int i = 0; i < run.Length;) {
      int end = i + 1;
      while (end < run.Length &&
             piece_faces_[static_cast<size_t>(end)] == piece_faces_[static_cast<size_t>(i)]) {
        ++end;
      }
      pieces_.push_back({i, end - i, piece_faces_[static_cast<size_t>(i)]});
      i = end;
    }
    if (run.RightToLeft) std::reverse(pieces_.begin(), pieces_.end());
    for (const Piece& piece : pieces_) {
      hb_font_t* font = piece.Face < 0 ? hb_font_.get() : SizedFallback(piece.Face).Font.get();
      ShapeWhole(static_cast<unsigned>(run.Start + piece.Start), piece.Length, run.RightToLeft, run_glyphs_,
                 HB_SCRIPT_INVALID, font, piece.Face);
    }
    return true;
  }

  static bool StaysWithPrevious(hb_unicode_funcs_t* unicode, uint32_t c) {
    constexpr uint32_t kZeroWidthNonJoiner = 0x200C, kZeroWidthJoiner = 0x200D;
    constexpr uint32_t kFirstSelector = 0xFE00, kLastSelector = 0xFE0F;
    if (c == kZeroWidthNonJoiner || c == kZeroWidthJoiner) return true;
    if (c >= kFirstSelector && c <= kLastSelector) return true;
    return c >= kFirstMark && IsMark(hb_unicode_general_category(unicode, c));
  }

  // The fallback face for a character the selected face lacks, remembered for the selection; -1 when no
  // face holds it.
  int FallbackSlotFor(uint32_t c) {
    if (const auto known = fallback_slots_.find(c); known != fallback_slots_.end()) return known->second;
    int slot = -1;
    const std::optional<FallbackFace> found =
        FallbackFaceFor(spec_.Name, (spec_.Style & kStyleBold) != 0, (spec_.Style & kStyleItalic) != 0, c);
    if (found) {
      for (size_t i = 0; i < fallback_faces_.size() && slot < 0; ++i) {
        if (fallback_faces_[i].File == found->File && fallback_faces_[i].Index == found->Index) {
          slot = static_cast<int>(i);
        }
      }
      FT_Face face = nullptr;
      if (slot < 0 && fallback_faces_.size() < kMaxFallbackFaces &&
          FT_New_Face(library_.get(), found->File.c_str(), found->Index, &face) == 0) {
        FallbackSlot added;
        added.File = found->File;
        added.Index = found->Index;
        added.Face.reset(face);
        fallback_faces_.push_back(std::move(added));
        slot = static_cast<int>(fallback_faces_.size() - 1);
      }
    }
    fallback_slots_.emplace(c, slot);
    return slot;
  }

  // A fallback face at the selection's em with the selection's synthetic styles, and its HarfBuzz font.
  // Faces are shared by every selection of the engine, so the size is set whenever it differs.
  FallbackSlot& SizedFallback(int slot) {
    FallbackSlot& fallback = fallback_faces_[static_cast<size_t>(slot)];
    const int style = spec_.Style & (kStyleBold | kStyleItalic);
    if (fallback.SizedEm == face_info_.EmPixels && fallback.SizedStyle == style && fallback.Font)
      return fallback;
    FT_Face face = fallback.Face.get();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(face_info_.EmPixels));
    fallback.SyntheticBold = (style & kStyleBold) != 0 && !FaceIsBold(face);
    fallback.SyntheticItalic = (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    fallback.Font.reset(hb_ft_font_create_referenced(face));
    hb_ft_font_set_load_flags(fallback.Font.get(), kLoadFlags);
    fallback.SizedEm = face_info_.EmPixels;
    fallback.SizedStyle = style;
    return fallback;
  }

  static bool IsMark(hb_unicode_general_category_t category) {
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
  }

  // Whether the selected font lets runs of `script` be shaped a word at a time; worked out once per
  // script and font.
  bool FontShapesWordsAlone(hb_script_t script) {
    for (const auto& [known, alone] : words_alone_) {
      if (known == script) return alone;
    }
    const bool alone = WordsShapeAlone(hb_font_.get(), script);
    words_alone_.emplace_back(script, alone);
    return alone;
  }

  struct Decoration {
    int Top = 0;  // from the cell's top
    int Thickness = 0;
  };

  LibraryPtr library_;
  std::vector<OpenFace> faces_;
  // Faces that draw what the selected face cannot (see ShapeWithFallback), opened on first use and kept;
  // their glyphs go into glyphs_ under kFallbackSlotBase + their number.
  std::vector<FallbackSlot> fallback_faces_;
  // For the selection: the fallback face of each character it lacks (-1: none has it).
  std::unordered_map<uint32_t, int> fallback_slots_;
  std::unordered_map<GlyphKey, GlyphBitmap, GlyphKeyHash> glyphs_;
  // glyphs_ entries of the selected font by glyph id (below kDirectGlyphs); emptied whenever the
  // selection changes or glyphs_ is dropped. Map nodes stay put, so the pointers hold until then.
  std::vector<const GlyphBitmap*> selected_glyphs_;
  // Shaped rows by their text, and the memory that holds them. Declared before rows_, whose entries live
  // in it.
  std::pmr::monotonic_buffer_resource row_memory_{kFirstBlockBytes};
  HashSlots<const RowEntry> rows_;
  // The entries of rows_ looked up last. A line's rows are asked for several times over (measured,
  // placed, drawn), and each look-up in rows_ would touch memory that the line's other work has
  // pushed out of the caches. Emptied whenever rows_ is.
  struct RecentRow {
    std::string_view Text;  // the entry's own
    const ShapedRow* Row = nullptr;
  };
  std::array<RecentRow, 4> recent_rows_{};
  unsigned next_recent_row_ = 0;
  // Functions of the shaping font's own: the character-map look-up through nominal_glyphs_.
  static hb_font_funcs_t* NominalGlyphFuncs() {
    static const std::unique_ptr<hb_font_funcs_t, HbFontFuncsDeleter> funcs = [] {
      hb_font_funcs_t* f = hb_font_funcs_create();
      hb_font_funcs_set_nominal_glyph_func(f, &NominalGlyphCache::Get, nullptr, nullptr);
      hb_font_funcs_make_immutable(f);
      return std::unique_ptr<hb_font_funcs_t, HbFontFuncsDeleter>(f);
    }();
    return funcs.get();
  }

  NominalGlyphCache nominal_glyphs_;
  std::unique_ptr<hb_font_t, HbFontDeleter> hb_font_;
  std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer_;

  bool selected_ = false;
  FontSpec spec_;
  int face_slot_ = 0;
  SelectedFace face_info_;
  FT_Pos embolden_ = 0;
  Decoration underline_;
  Decoration strikeout_;

  // Words shaped a word at a time, by script and text, and the memory that holds them; dropped on a
  // change of font and when they pass kMaxShapedWords. See ShapeByWords.
  std::pmr::monotonic_buffer_resource word_memory_{kFirstBlockBytes};
  HashSlots<const WordEntry> words_;
  // Per script of the selected font: whether words may be shaped alone.
  std::vector<std::pair<hb_script_t, bool>> words_alone_;
  bool whole_rows_ = false;

  // Working storage of Shape, kept to spare allocations.
  std::vector<uint32_t> code_points_;
  std::vector<BidiRun> runs_;
  std::vector<ShapedGlyph> run_glyphs_;
  std::vector<ShapedGlyph> word_glyphs_;
  std::vector<PlacedGlyph> placed_;
  struct Piece {
    int Start = 0;  // from the run's start
    int Length = 0;
    int Face = -1;
  };
  std::vector<int> piece_faces_;
  std::vector<Piece> pieces_;
};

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
void TextEngine::ShapeWholeRows(bool whole) {
  impl_->ShapeWholeRows(whole);
}

void TextEngine::DrawText(TLinePicture& picture, int x, int y, std::string_view utf8, Pixel color) {
  impl_->DrawText(picture, x, y, utf8, color);
}

}  // namespace quilldeck
