// Monochrome text on fontconfig + FreeType + HarfBuzz (+ FriBidi for right-to-left rows): select a
// font, measure a row, give the set of pixels a row covers. One engine serves the renderer, the width
// check and the preview. Not thread-safe: use one engine per thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

class TextEngine {
 public:
  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Selecting the font that is already selected costs nothing.
  void SelectFont(const FontSpec& spec);
  TextExtent Measure(std::string_view utf8);

  class Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quilldeck
