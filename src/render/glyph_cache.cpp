#include "render/glyph_cache.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <memory>

namespace quilldeck {
namespace {

// Rendering every glyph afresh would cost the benchmark film 5.6 billion instructions more (it takes 527
// million); drawing the smooth forms afresh, the film to 1080p SUP 5.7 ms of CPU a subtitle instead of 0.23.
constexpr size_t kMaxCachedGlyphs = 8192;
constexpr size_t kGlyphBlockBytes = size_t{64} << 10;
// Synthetic oblique: x += 0.2126 y, FreeType's own slant for oblique faces (16.16 fixed point).
constexpr FT_Fixed kObliqueShear = 0x0366A;
constexpr FT_Fixed kFixedOne = 0x10000;

// Smooth glyphs keep their outline's shape: hinted only up and down, and never from a bitmap strike.
constexpr FT_Int32 kSmoothLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

struct GlyphDone {
  void operator()(FT_Glyph g) const { FT_Done_Glyph(g); }
};
using GlyphPtr = std::unique_ptr<FT_GlyphRec_, GlyphDone>;

// The synthetic styles of the face, applied to the outline in the slot.
void Synthesize(FT_GlyphSlot slot, bool bold, bool italic, FT_Pos embolden) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  if (bold) FT_Outline_Embolden(&slot->outline, embolden);
  if (italic) {
    FT_Matrix shear{kFixedOne, kObliqueShear, 0, kFixedOne};
    FT_Outline_Transform(&slot->outline, &shear);
  }
}

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

}  // namespace

uint64_t GlyphCache::Key::Hash() const {
  uint64_t h = FaceId;
  h = h * 1000003u + static_cast<uint64_t>(EmPixels);
  h = h * 4u + (Bold ? 2u : 0u) + (Italic ? 1u : 0u);
  h = h * 1000003u + static_cast<uint64_t>(Grow + 1);
  return h * 1000003u + GlyphId;
}

GlyphCache::GlyphCache() : glyphs_(kMaxCachedGlyphs, kGlyphBlockBytes) {}

GlyphCache::Key GlyphCache::KeyOf(const FaceSetup& face) {
  return {
      face.FaceId, face.Info.EmPixels, face.Info.SyntheticBold, face.Info.SyntheticItalic, kMonochrome, 0};
}

void GlyphCache::SetFace(const FaceSetup& face) {
  face_ = face.Face;
  embolden_ = face.Embolden;
  face_key_ = KeyOf(face);
}

const GlyphBitmap* GlyphCache::Get(uint32_t glyph_id) {
  return Get(face_key_, face_, embolden_, glyph_id);
}

const GlyphBitmap* GlyphCache::Get(const FaceSetup& face, uint32_t glyph_id) {
  return Get(KeyOf(face), face.Face, face.Embolden, glyph_id);
}

const GlyphBitmap* GlyphCache::GetSmooth(const FaceSetup& face, uint32_t glyph_id, FT_Pos grow) {
  Key key = KeyOf(face);
  key.Grow = std::max<FT_Pos>(grow, 0);
  return Get(key, face.Face, face.Embolden, glyph_id);
}

const GlyphBitmap* GlyphCache::Get(const Key& face_key, FT_Face face, FT_Pos embolden, uint32_t glyph_id) {
  Key key = face_key;
  key.GlyphId = glyph_id;
  const uint64_t hash = key.Hash();
  if (const Entry* known = glyphs_.Find(hash, [&](const Entry& e) { return e.Id == key; }))
    return &known->Glyph;
  GlyphBitmap glyph =
      key.Grow == kMonochrome ? Render(key, face, embolden) : RenderSmooth(key, face, embolden);
  return &glyphs_.Insert(hash, Entry{key, glyph})->Glyph;
}

// Hinting can leave blank rows in a bitmap (a space may come back as a blank box); they cover nothing,
// and keeping them would widen the row's ink box.
GlyphBitmap GlyphCache::Render(const Key& key, FT_Face face, FT_Pos embolden) {
  GlyphBitmap out;
  if (FT_Load_Glyph(face, key.GlyphId, kGlyphLoadFlags) != 0) return out;
  FT_GlyphSlot slot = face->glyph;
  Synthesize(slot, key.Bold, key.Italic, embolden);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return out;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0 || bitmap.rows == 0) return out;
  const int width = static_cast<int>(bitmap.width);
  const int bytes_per_row = (width + 7) / 8;
  const int rows = static_cast<int>(bitmap.rows);
  bits_.resize(static_cast<size_t>(bytes_per_row) * static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
    uint8_t* dst = bits_.data() + static_cast<size_t>(r) * bytes_per_row;
    for (int k = 0; k < bytes_per_row; ++k) dst[k] = ReverseBits(src[k]);
    // FreeType leaves the padding bits of a row's last byte undefined in principle; clear them.
    if (const int tail = width % 8; tail != 0)
      dst[bytes_per_row - 1] &= static_cast<uint8_t>((1u << tail) - 1);
  }
  const auto blank = [&](int r) {
    const auto begin = bits_.begin() + static_cast<std::ptrdiff_t>(r) * bytes_per_row;
    return std::all_of(begin, begin + bytes_per_row, [](uint8_t b) { return b == 0; });
  };
  int first = 0, last = rows;
  while (first < last && blank(first)) ++first;
  while (last > first && blank(last - 1)) --last;
  if (first == last) return out;

  out.Left = slot->bitmap_left;
  out.Top = slot->bitmap_top - first;
  out.Width = width;
  out.Rows = last - first;
  out.BytesPerRow = bytes_per_row;
  const std::span<const uint8_t> kept(bits_.data() + static_cast<size_t>(first) * bytes_per_row,
                                      static_cast<size_t>(out.Rows) * bytes_per_row);
  out.Bits = glyphs_.Keep(kept);
  if (width <= 64) {
    row_words_.assign(static_cast<size_t>(out.Rows), 0);
    for (int r = 0; r < out.Rows; ++r) {
      for (int k = 0; k < bytes_per_row; ++k) {
        row_words_[static_cast<size_t>(r)] |= uint64_t{kept[static_cast<size_t>(r * bytes_per_row + k)]}
                                              << (8 * k);
      }
    }
    out.RowWords = glyphs_.Keep(std::span<const uint64_t>(row_words_));
  }
  return out;
}

// The coverage of the glyph and, when it grows, of the stroke along its outline too (the stroke covers
// both sides of the outline, the glyph its inside: together the glyph grown all round, holes and all).
GlyphBitmap GlyphCache::RenderSmooth(const Key& key, FT_Face face, FT_Pos embolden) {
  GlyphBitmap out;
  if (FT_Load_Glyph(face, key.GlyphId, kSmoothLoadFlags) != 0) return out;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return out;
  Synthesize(slot, key.Bold, key.Italic, embolden);
  std::array<GlyphPtr, 2> parts;  // the glyph, the stroke
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(slot, &glyph) != 0) return out;
  parts[0].reset(glyph);
  if (key.Grow > 0) {
    if (!stroker_) {
      FT_Stroker stroker = nullptr;
      if (FT_Stroker_New(slot->library, &stroker) != 0) return out;
      stroker_.reset(stroker);
    }
    FT_Stroker_Set(stroker_.get(), key.Grow, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph stroke = nullptr;
    if (FT_Glyph_Copy(glyph, &stroke) != 0) return out;
    parts[1].reset(stroke);
    if (FT_Glyph_Stroke(&stroke, stroker_.get(), true) != 0) return out;
    parts[1].release();
    parts[1].reset(stroke);
  }
  // Each part as a bitmap, and the box of both: x from the pen, y down from the baseline.
  PixelRect box;
  for (GlyphPtr& part : parts) {
    if (!part) continue;
    FT_Glyph g = part.release();
    const FT_Error error = FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, true);
    part.reset(g);
    if (error != 0) return out;
    const auto* b = reinterpret_cast<FT_BitmapGlyph>(g);
    if (b->bitmap.width == 0 || b->bitmap.rows == 0 || b->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
    box = box.United({b->left, -b->top, b->left + static_cast<int>(b->bitmap.width),
                      -b->top + static_cast<int>(b->bitmap.rows)});
  }
  if (box.Empty()) return out;
  bits_.assign(static_cast<size_t>(box.Width()) * static_cast<size_t>(box.Height()), 0);
  for (const GlyphPtr& part : parts) {
    if (!part) continue;
    const auto* b = reinterpret_cast<FT_BitmapGlyph>(part.get());
    if (b->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
    for (unsigned r = 0; r < b->bitmap.rows; ++r) {
      const uint8_t* src = b->bitmap.buffer + static_cast<ptrdiff_t>(r) * b->bitmap.pitch;
      uint8_t* dst = bits_.data() +
                     static_cast<size_t>(-b->top + static_cast<int>(r) - box.Top) * box.Width() +
                     (b->left - box.Left);
      for (unsigned c = 0; c < b->bitmap.width; ++c) dst[c] = std::max(dst[c], src[c]);
    }
  }
  out.Left = box.Left;
  out.Top = -box.Top;
  out.Width = box.Width();
  out.Rows = box.Height();
  out.BytesPerRow = box.Width();
  out.Bits = glyphs_.Keep(std::span<const uint8_t>(bits_));
  return out;
}

}  // namespace quilldeck
