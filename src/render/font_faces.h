// Font faces for the text engine: FreeType's library, the faces opened so far, and a face set up for a
// FontSpec (size, metrics, synthetic styles, underline and strike-out rows). FreeType and HarfBuzz give
// lengths in 26.6 fixed point; the rounding helpers here are the engine's only way to whole pixels.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>

#include "render/bounded_cache.h"
#include "render/text_engine.h"

namespace quilldeck {

// The load flags of every glyph: outlines hinted for monochrome rendering.
inline constexpr FT_Int32 kGlyphLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
inline constexpr int kSubpixels = 64;

// 26.6 to whole pixels, halves up; the same rounding for pen positions and widths, so a row's width is
// where the pen stops after its last glyph.
constexpr FT_Pos FloorDiv(FT_Pos v, FT_Pos d) {
  return v >= 0 ? v / d : -((-v + d - 1) / d);
}
constexpr int RoundPixels(FT_Pos v) {
  return static_cast<int>(FloorDiv(v + kSubpixels / 2, kSubpixels));
}
constexpr int CeilPixels(FT_Pos v) {
  return static_cast<int>(-FloorDiv(-v, kSubpixels));
}

// Points to the em height in pixels at 96 dpi, halves away from zero; a size of 0 takes the default size.
int EmPixelsForPoints(int points);

// Whether the face is bold of itself (its style, or a weight from semi-bold up).
bool FaceIsBold(FT_Face face);

// A row across the cell: underline or strike-out.
struct Decoration {
  int Top = 0;  // from the cell's top
  int Thickness = 0;
};

// A face sized and set up for one FontSpec.
struct FaceSetup {
  FT_Face Face = nullptr;  // owned by FontFaces
  uint64_t FaceId = 0;     // tells apart every face FontFaces ever opened
  SelectedFace Info;
  FT_Pos Embolden = 0;  // synthetic bold: how far outlines grow, 26.6
  Decoration Underline;
  Decoration Strikeout;
};

class FontFaces {
 public:
  FontFaces();
  ~FontFaces();

  // The face fontconfig chose for `spec`, opened (or found open) and sized. Throws Error when no face
  // can be opened or sized.
  FaceSetup Select(const FontSpec& spec);

  // The library that opens the faces; faces opened elsewhere with it must go before FontFaces does.
  FT_Library Library() const { return library_.get(); }

 private:
  struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
  };
  struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
  };
  struct OpenFace {
    std::string File;
    int Index = 0;
    uint64_t Id = 0;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> Face;
  };

  const OpenFace& Open(const std::string& file, int index);

  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library_;
  // Faces are opened on first use and kept: a font chosen again costs no file access. Nothing else points
  // into it (the shaping font holds a reference of its own, glyphs name a face by its id), so it is
  // dropped whole when it is full and a face not yet open is wanted.
  BoundedCache<OpenFace> faces_;
  uint64_t next_id_ = 0;
};

}  // namespace quilldeck
