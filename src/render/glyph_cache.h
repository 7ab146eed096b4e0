// Glyphs rendered without antialiasing (the DVD's drawing) or as smooth coverage (the high-definition
// drawing, alone or grown by a round stroke), kept per face, size, synthetic style, form and glyph id.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/bounded_cache.h"
#include "render/font_faces.h"

namespace quilldeck {

// A glyph's pixels. Monochrome: bits run left to right from the lowest bit of each byte, the order the
// masks use, so a byte can be ORed into a mask with a shift. Smooth: a byte a pixel, its coverage 0..255
// (BytesPerRow == Width). The arrays are the glyph cache's.
struct GlyphBitmap {
  int Left = 0;  // from the pen position to the bitmap's left column
  int Top = 0;   // from the baseline up to the bitmap's top row
  int Width = 0;
  int Rows = 0;
  int BytesPerRow = 0;
  std::span<const uint8_t> Bits;
  // For a glyph at most 64 pixels wide, each row as one word (bit i = pixel i): a row of a mask takes it
  // with one shift instead of a byte at a time. Empty for wider glyphs.
  std::span<const uint64_t> RowWords;

  bool Pixel(int x, int row) const {
    return (Bits[static_cast<size_t>(row * BytesPerRow + x / 8)] >> (x % 8)) & 1;
  }
};

class GlyphCache {
 public:
  GlyphCache();

  // The face later Get calls render from; the glyphs of other faces stay kept.
  void SetFace(const FaceSetup& face);
  // The glyph's bitmap in the face set last; valid until Clear.
  const GlyphBitmap* Get(uint32_t glyph_id);
  // The same from another face (a fallback face), which stays the face set last.
  const GlyphBitmap* Get(const FaceSetup& face, uint32_t glyph_id);
  // The glyph drawn smooth: its coverage with `grow` 0, else the coverage of the glyph together with a
  // round stroke of radius `grow` (26.6 pixels) along its outline, which is the glyph grown all round.
  const GlyphBitmap* GetSmooth(const FaceSetup& face, uint32_t glyph_id, FT_Pos grow);

  // True when the cache has reached its bound; its owner clears it before the next row is shaped.
  bool Full() const { return glyphs_.Full(); }
  void Clear() { glyphs_.Clear(); }

 private:
  static constexpr FT_Pos kMonochrome = -1;
  struct Key {
    uint64_t FaceId = 0;
    int EmPixels = 0;
    bool Bold = false;
    bool Italic = false;
    FT_Pos Grow = kMonochrome;  // smooth from 0 up
    uint32_t GlyphId = 0;

    bool operator==(const Key&) const = default;
    uint64_t Hash() const;
  };
  struct Entry {
    Key Id;
    GlyphBitmap Glyph;
  };

  static Key KeyOf(const FaceSetup& face);
  const GlyphBitmap* Get(const Key& face_key, FT_Face face, FT_Pos embolden, uint32_t glyph_id);
  GlyphBitmap Render(const Key& key, FT_Face face, FT_Pos embolden);
  GlyphBitmap RenderSmooth(const Key& key, FT_Face face, FT_Pos embolden);
  struct StrokerDone {
    void operator()(FT_Stroker s) const { FT_Stroker_Done(s); }
  };

  BoundedCache<Entry> glyphs_;
  FT_Face face_ = nullptr;
  FT_Pos embolden_ = 0;
  Key face_key_;
  // Working storage of Render.
  std::vector<uint8_t> bits_;
  std::vector<uint64_t> row_words_;
  std::unique_ptr<FT_StrokerRec_, StrokerDone> stroker_;  // made on the first grown glyph
};

}  // namespace quilldeck
