// HarfBuzz shaping of a row in the selected face: the row split into directional runs, each shaped in
// its direction, simple left-to-right runs a word at a time with the words remembered.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "render/bidi_runs.h"
#include "render/bounded_cache.h"
#include "render/font_fallback.h"

namespace quilldeck {

// One glyph as HarfBuzz shaped it, in 26.6.
struct ShapedGlyph {
  hb_codepoint_t Glyph = 0;
  hb_position_t XAdvance = 0;
  hb_position_t XOffset = 0;
  hb_position_t YOffset = 0;
  int Face = -1;  // -1: the selected face; else the fallback face of that number
};

// A row's advance as shaping gives it, in 26.6, without its glyphs.
struct RowAdvance {
  int64_t Pen = 0;    // the sum of the glyphs' advances
  int64_t Reach = 0;  // the sum of their sizes: no pen position along the row lies further from 0
  int Advancing = 0;  // how many glyphs advance the pen (synthetic bold widens each by its growth)
};

class RowShaper {
 public:
  RowShaper();
  ~RowShaper();

  // Shapes with `face` (sized already) from now on; characters it lacks come from `fallback`'s faces
  // where one holds them (none: drawn from `face`).
  void SetFace(FT_Face face, FallbackFaces* fallback = nullptr);
  // Forgets the face and everything shaped in it.
  void DropFace();

  // From now on every row is shaped whole (TextEngine::ShapeEveryRowWhole).
  void ShapeEveryRowWhole() { whole_rows_ = true; }

  // The row's glyphs, run after run in display order (a right-to-left run's glyphs already in display
  // order); valid until the next call.
  std::span<const ShapedGlyph> Shape(std::string_view text);

  // The advance of the glyphs Shape gives, where every run of the row is shaped a word at a time (the
  // remembered words' sums, no glyph copied); nothing where some run is shaped another way.
  std::optional<RowAdvance> Advance(std::string_view text);

 private:
  // A piece of a row shaped a word at a time (see ShapeByWords): its code points, its script, whether a
  // space follows it, and its glyphs, all kept in the word cache's memory.
  struct WordEntry {
    hb_script_t Script = HB_SCRIPT_INVALID;
    bool SpaceAfter = false;
    std::span<const uint32_t> Text;
    std::span<const ShapedGlyph> Glyphs;
    // The glyphs' advance, as RowAdvance has it.
    int64_t Advance = 0;
    int64_t Reach = 0;
    int Advancing = 0;
  };

  struct HbFontDeleter {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
  };
  struct HbBufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
  };

  unsigned ShapeWhole(unsigned start, int length, bool right_to_left, std::vector<ShapedGlyph>& out,
                      hb_script_t script = HB_SCRIPT_INVALID, hb_font_t* font = nullptr, int face = -1);
  bool ShapeWithFallback(const BidiRun& run);
  hb_script_t RunScript(const BidiRun& run) const;
  // With `missing_ok` false, a run with a new word the selected face cannot draw whole is left (false).
  bool ShapeByWords(const BidiRun& run, hb_script_t script, bool missing_ok);
  // Finds or shapes each word of the run in turn and hands it to `use`; false where ShapeByWords is.
  template <class Use>
  bool ForEachWord(const BidiRun& run, hb_script_t script, bool missing_ok, Use&& use);
  bool FaceHas(uint32_t c);
  bool FontShapesWordsAlone(hb_script_t script);

  std::unique_ptr<hb_font_t, HbFontDeleter> font_;
  FallbackFaces* fallback_ = nullptr;
  std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer_;
  BoundedCache<WordEntry> words_;
  // Per script of the face: whether words may be shaped alone (reading the font's lookups once rather than
  // per row saves 290 million instructions of the benchmark film's 527 million).
  std::vector<std::pair<hb_script_t, bool>> words_alone_;
  bool whole_rows_ = false;

  // Working storage, kept to spare allocations.
  std::vector<uint32_t> code_points_;
  std::vector<BidiRun> runs_;
  std::vector<ShapedGlyph> row_glyphs_;
  std::vector<ShapedGlyph> word_glyphs_;
  // A run cut into pieces by the face that draws them (ShapeWithFallback).
  struct Piece {
    int Start = 0;  // from the run's start
    int Length = 0;
    int Face = -1;
  };
  std::vector<int> piece_faces_;
  std::vector<Piece> pieces_;
};

}  // namespace quilldeck
