#include "render/row_shaper.h"

#include <hb-ft.h>

#include <algorithm>
#include <cstdlib>

#include "render/font_faces.h"
#include "render/words_shape_alone.h"

namespace quilldeck {
namespace {

constexpr uint32_t kSpace = 0x20;
// No character below the combining diacritical marks is a mark.
constexpr uint32_t kFirstMark = 0x300;

// Remembering the words saves 157 million instructions of the benchmark film's 527 million.
constexpr size_t kMaxShapedWords = 65536;
constexpr size_t kWordBlockBytes = size_t{64} << 10;

bool IsMark(hb_unicode_general_category_t category) {
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// A character that is drawn from the face of the one before it: a mark, a joiner, a variation selector.
bool StaysWithPrevious(hb_unicode_funcs_t* unicode, uint32_t c) {
  constexpr uint32_t kZeroWidthNonJoiner = 0x200C, kZeroWidthJoiner = 0x200D;
  constexpr uint32_t kFirstSelector = 0xFE00, kLastSelector = 0xFE0F;
  if (c == kZeroWidthNonJoiner || c == kZeroWidthJoiner) return true;
  if (c >= kFirstSelector && c <= kLastSelector) return true;
  return c >= kFirstMark && IsMark(hb_unicode_general_category(unicode, c));
}

}  // namespace

RowShaper::RowShaper() : buffer_(hb_buffer_create()), words_(kMaxShapedWords, kWordBlockBytes) {}

RowShaper::~RowShaper() = default;

void RowShaper::SetFace(FT_Face face, FallbackFaces* fallback) {
  DropFace();
  fallback_ = fallback;
  font_.reset(hb_ft_font_create_referenced(face));
  hb_ft_font_set_load_flags(font_.get(), kGlyphLoadFlags);
}

void RowShaper::DropFace() {
  font_.reset();
  words_.Clear();
  words_alone_.clear();
}

std::span<const ShapedGlyph> RowShaper::Shape(std::string_view text) {
  DecodeUtf8(text, code_points_);
  VisualRuns(code_points_, runs_);
  row_glyphs_.clear();
  for (const BidiRun& run : runs_) {
    const hb_script_t script = RunScript(run);
    // A remembered word is drawn from the selected face: it has every character of the word or no other
    // face has the ones it lacks, so a run of remembered words needs no look at each character. A run with
    // a new word the face cannot draw whole is cut by face instead, or where no other face has what it
    // lacks, shaped a word at a time after all.
    if (ShapeByWords(run, script, fallback_ == nullptr) ||
        (fallback_ != nullptr && (ShapeWithFallback(run) || ShapeByWords(run, script, true)))) {
      continue;
    }
    ShapeWhole(static_cast<unsigned>(run.Start), run.Length, run.RightToLeft, row_glyphs_);
  }
  return row_glyphs_;
}

// Shapes code points [start, start + length) of the row and appends the glyphs to `out`; returns how many
// of them, at the end, belong to the last cluster. The whole row goes in as context, so that shaping at
// the ends sees the neighbours. Without a script, HarfBuzz guesses it from the text.
unsigned RowShaper::ShapeWhole(unsigned start, int length, bool right_to_left, std::vector<ShapedGlyph>& out,
                               hb_script_t script, hb_font_t* font, int face) {
  hb_buffer_t* buffer = buffer_.get();
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf32(buffer, code_points_.data(), static_cast<int>(code_points_.size()), start, length);
  hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer, script);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font != nullptr ? font : font_.get(), buffer, nullptr, 0);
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

// Shapes a run that holds characters the selected face lacks but another face has: the run is cut into
// pieces by the face that draws each character (a mark, a joiner or a variation selector stays with the
// character before it), each piece shaped in its own face with the whole row as context; the pieces of a
// right-to-left run are laid out last first. False, with nothing appended, where the selected face holds
// every character (or no other face holds the missing ones).
bool RowShaper::ShapeWithFallback(const BidiRun& run) {
  if (fallback_ == nullptr) return false;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  piece_faces_.assign(static_cast<size_t>(run.Length), -1);
  bool any = false;
  int previous = -1;
  for (int i = 0; i < run.Length; ++i) {
    const uint32_t c = code_points_[static_cast<size_t>(run.Start + i)];
    int face = previous;
    if (!StaysWithPrevious(unicode, c)) {
      face = FaceHas(c) ? -1 : fallback_->SlotFor(c);
      any = any || face >= 0;
    }
    piece_faces_[static_cast<size_t>(i)] = face;
    previous = face;
  }
  if (!any) return false;
  pieces_.clear();
  for (int i = 0; i < run.Length;) {
    int end = i + 1;
    while (end < run.Length && piece_faces_[static_cast<size_t>(end)] == piece_faces_[static_cast<size_t>(i)])
      ++end;
    pieces_.push_back({i, end - i, piece_faces_[static_cast<size_t>(i)]});
    i = end;
  }
  if (run.RightToLeft) std::reverse(pieces_.begin(), pieces_.end());
  for (const Piece& piece : pieces_) {
    hb_font_t* font = piece.Face < 0 ? font_.get() : fallback_->Font(piece.Face);
    ShapeWhole(static_cast<unsigned>(run.Start + piece.Start), piece.Length, run.RightToLeft, row_glyphs_,
               HB_SCRIPT_INVALID, font, piece.Face);
  }
  return true;
}

// The script HarfBuzz guesses for a run: that of its first character with a script of its own.
hb_script_t RowShaper::RunScript(const BidiRun& run) const {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (int i = run.Start; i < run.Start + run.Length; ++i) {
    const hb_script_t script = hb_unicode_script(unicode, code_points_[static_cast<size_t>(i)]);
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      return script;
    }
  }
  return HB_SCRIPT_INVALID;
}

// Shapes a left-to-right run of a simple script a piece at a time, each piece with the run's script: the
// spaces before a word, the word, and the space after it, whose glyph is left out (the next piece starts
// with it). Pieces are remembered, so a word shaped once costs a look-up in every later row. This gives
// the run's own glyphs where the font lets nothing reach further across a space (see WordsShapeAlone),
// where the script's shaper looks at no context, and where no mark follows a space. False, with nothing
// appended, where the run must be shaped whole.
bool RowShaper::ShapeByWords(const BidiRun& run, hb_script_t script, bool missing_ok) {
  const size_t glyphs_before = row_glyphs_.size();
  const bool shaped = ForEachWord(run, script, missing_ok, [this](const WordEntry& word) {
    row_glyphs_.insert(row_glyphs_.end(), word.Glyphs.begin(), word.Glyphs.end());
  });
  if (!shaped) row_glyphs_.resize(glyphs_before);
  return shaped;
}

std::optional<RowAdvance> RowShaper::Advance(std::string_view text) {
  DecodeUtf8(text, code_points_);
  VisualRuns(code_points_, runs_);
  RowAdvance row;
  for (const BidiRun& run : runs_) {
    // Shape takes the same word way first, and with it the same glyphs.
    const bool by_words =
        ForEachWord(run, RunScript(run), fallback_ == nullptr, [&row](const WordEntry& word) {
          row.Pen += word.Advance;
          row.Reach += word.Reach;
          row.Advancing += word.Advancing;
        });
    if (!by_words) return std::nullopt;
  }
  return row;
}

template <class Use>
bool RowShaper::ForEachWord(const BidiRun& run, hb_script_t script, bool missing_ok, Use&& use) {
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
      const bool missing = !missing_ok && std::ranges::any_of(text, [&](uint32_t c) {
        return !StaysWithPrevious(unicode, c) && !FaceHas(c);
      });
      if (missing) return false;
      // Nothing points into the word cache from outside this loop, so a full one goes here.
      if (words_.Full()) words_.Clear();
      word_glyphs_.clear();
      const unsigned length = static_cast<unsigned>(word_end - piece) + (space_after ? 1u : 0u);
      const unsigned space_glyphs =
          ShapeWhole(static_cast<unsigned>(piece), static_cast<int>(length), false, word_glyphs_, script);
      // The glyphs of the space after the word: those of its cluster, last in a left-to-right run.
      word_glyphs_.resize(word_glyphs_.size() - (space_after ? space_glyphs : 0));
      WordEntry entry{script, space_after, words_.Keep(text),
                      words_.Keep(std::span<const ShapedGlyph>(word_glyphs_))};
      for (const ShapedGlyph& glyph : word_glyphs_) {
        entry.Advance += glyph.XAdvance;
        entry.Reach += std::abs(static_cast<int64_t>(glyph.XAdvance));
        entry.Advancing += glyph.XAdvance != 0 ? 1 : 0;
      }
      word = words_.Insert(hash, std::move(entry));
    }
    use(*word);
    piece = word_end;
  }
  return true;
}

// Whether the selected face has a glyph for `c`.
bool RowShaper::FaceHas(uint32_t c) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font_.get(), c, &glyph) != 0;
}

// Whether the face lets runs of `script` be shaped a word at a time; worked out once per script and face.
bool RowShaper::FontShapesWordsAlone(hb_script_t script) {
  for (const auto& [known, alone] : words_alone_) {
    if (known == script) return alone;
  }
  const bool alone = WordsShapeAlone(font_.get(), script);
  words_alone_.emplace_back(script, alone);
  return alone;
}

}  // namespace quilldeck
