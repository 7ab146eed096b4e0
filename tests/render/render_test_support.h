// Helpers shared by the render tests: one renderer for the whole test program (fonts are opened
// once), settings with three distinct colours, and pixel sets of a picture.
#pragma once

#include <string>

#include "job/conversion_settings.h"
#include "render/bit_mask.h"
#include "render/line_picture.h"
#include "render/renderer.h"
#include "render/text_engine.h"

namespace quilldeck::test {

inline Renderer& SharedRenderer() {
  static Renderer renderer;
  return renderer;
}

inline TextEngine& SharedEngine() {
  return SharedRenderer().Engine();
}

// PAL, white text, black outline, grey antialias (the defaults' colours), Arial 20, outline "4".
inline ConversionSettings RenderSettings() {
  ConversionSettings s;
  s.SelectFps(2);
  s.FontName = "Arial";
  s.FontSize = 20;
  s.FontStyle = 0;
  s.FontCharset = 1;
  s.SelectOutlineWidth(2);
  s.SelectColorText(2);
  s.SelectColorOutline(0);
  s.SelectColorAntialias(1);
  return s;
}

inline FontSpec Font(const std::string& name, int size_pt, int style = 0) {
  return {name, size_pt, style, 1};
}

inline TLinePicture FilledPicture(int width, int height, Pixel fill) {
  TLinePicture p;
  p.Resize(width, height);
  for (Pixel& px : p.Pixels) px = fill;
  return p;
}

// The pixels of `picture` that hold `color`, as a mask over the whole picture.
inline BitMask PixelsOf(const TLinePicture& picture, Pixel color) {
  BitMask mask;
  mask.Reset({0, 0, picture.Width, picture.Height});
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      if (picture.Row(y)[x] == color) mask.SetRect({x, y, x + 1, y + 1});
    }
  }
  return mask;
}

}  // namespace quilldeck::test
