// Monochrome text on fontconfig + FreeType + HarfBuzz (+ FriBidi for right-to-left rows): select a
// font, measure a row, give the set of pixels a row covers. One engine serves the renderer, the width
// check and the preview. Not thread-safe: a Renderer owns its engines, one renderer per thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "render/bit_mask.h"
#include "render/line_picture.h"
#include "render/placed_picture.h"

namespace quilldeck {

struct FontSpec {
  std::string Name;  // family, matched by fontconfig ("Arial" -> Liberation Sans)
  int SizePt = 0;    // points at 96 dpi; 0 falls back to a default size
  int Style = 0;     // FontStyleBits
  int Charset = 0;   // Windows character-set number, used as a language hint for matching

  bool operator==(const FontSpec&) const = default;
};

struct TextExtent {
  int Width = 0;   // advance width of the shaped row
  int Height = 0;  // ascent + descent of the face; 0 for an empty row
};

// What the selection of a FontSpec came to.
struct SelectedFace {
  std::string Family;  // the family fontconfig chose
  int EmPixels = 0;    // the em height in pixels: points x 96 / 72, halves away from zero
  int Ascent = 0;      // whole pixels above the baseline; the baseline is this far below a cell's top
  int Descent = 0;     // whole pixels below the baseline
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
};

class TextEngine {
 public:
  // Used for a size of 0 (the settings file's value for a missing key).
  static constexpr int kDefaultSizePt = 20;
  // Ems above this are drawn at this size; no frame could show a larger glyph anyway.
  static constexpr int kMaxEmPixels = 1000;

  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Selecting the font that is already selected costs nothing. Before the first selection the engine
  // uses fontconfig's default face at the default size. Throws Error only when no font is installed.
  void SelectFont(const FontSpec& spec);
  // The same from the four fields, without building a FontSpec when nothing changes (the renderer
  // calls this for every line).
  void SelectFont(std::string_view name, int size_pt, int style, int charset);
  TextExtent Measure(std::string_view utf8);
  // While on, Measure works a row's width out from the advances of its remembered words where it can,
  // without laying the row out for drawing: a check of a whole film draws nothing, and of the rows it
  // would lay out only the last few would still be kept when the run draws them.
  void SetMeasuringOnly(bool measuring);

  const SelectedFace& Face();

  // The pixels a row's glyphs (with underline and strike-out) cover when its cell's top-left corner is
  // at (0, 0); may reach left of 0 or above 0. Empty for a row that covers nothing.
  PixelRect InkBox(std::string_view utf8);

  // The row's glyph pixels drawn at (x, y), restricted to `clip`, as a mask whose area is those pixels'
  // bounding box grown by `margin` clear pixels on every side (an empty area when nothing is covered).
  // With `word_aligned` the area reaches further left, to the nearest multiple of 64, so that each mask
  // word covers the same columns as a word of a frame row.
  void RowCoverage(std::string_view utf8, int x, int y, const PixelRect& clip, int margin, BitMask& mask,
                   bool word_aligned = false);

  // ORs the row's glyph pixels drawn at (x, y) into `mask`, restricted to `clip` and the mask's area: a
  // row of several styled pieces, each from the engine of its style, becomes one set of glyph pixels.
  void AddRowCoverage(std::string_view utf8, int x, int y, const PixelRect& clip, BitMask& mask);

  // The row drawn smooth: the box its coverage grown by `grow` covers when its cell's top-left corner is
  // at (0, 0) (26.6 pixels; 0 for the glyphs alone). Empty for a row that covers nothing.
  PixelRect SmoothInkBox(std::string_view utf8, long grow);
  // Draws the row smooth at (x, y) into the block's coverage planes, clipped to the block: the glyphs'
  // coverage into Fill, the same grown by `grow` into Body; where glyphs overlap the larger value counts.
  // Underline and strike-out are drawn as their whole pixels.
  void AddSmoothCoverage(std::string_view utf8, int x, int y, long grow, PictureBlock& block);

  // The platform's "draw text": sets every pixel the row's glyphs cover at (x, y) to `color`, paints
  // nothing else, clips at the picture's edges.
  void DrawText(TLinePicture& picture, int x, int y, std::string_view utf8, Pixel color);

 protected:
  // Rows of Latin, Greek and Cyrillic text are shaped a word at a time and the words remembered, where
  // the font lets no layout rule see the space between words; the rows come out as if shaped whole. This
  // hook turns that off for good, so that the test library's WholeRowEngine can hold the word at a time
  // shaping against whole rows: the shaper's choice is inside the engine, so only the engine can switch it.
  void ShapeEveryRowWhole();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quilldeck
