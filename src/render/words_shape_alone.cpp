/*
 * Answers whether a font's layout rules let words be shaped separately, and says no at the first
 * doubt. WordsShapeAlone first rejects faces by the tables they carry, then asks HarfBuzz for the
 * lookups its shaping plan uses, substitution before positioning. Each lookup is judged twice:
 * ReadLookup takes its type, flag and formats from the raw table through TableReader, and HarfBuzz
 * lists the glyphs it involves, to be searched for the space.
 */
#include "render/words_shape_alone.h"

#include <hb-ot.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quilldeck {
namespace {

constexpr hb_codepoint_t kSpace = 0x20;

// Lookup types, after an extension lookup is resolved to the lookup it wraps.
constexpr unsigned kGsubContext = 5, kGsubChainContext = 6, kGsubExtension = 7;
constexpr unsigned kGposSingle = 1, kGposPair = 2, kGposContext = 7, kGposChainContext = 8,
                   kGposExtension = 9;
// Context rules matched by glyph classes.
constexpr unsigned kClassFormat = 2;
// Lookup flag: skip base glyphs while matching.
constexpr unsigned kIgnoreBaseGlyphs = 0x0002;

struct BlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct SetDeleter {
  void operator()(hb_set_t* set) const { hb_set_destroy(set); }
};
struct PlanDeleter {
  void operator()(hb_shape_plan_t* plan) const { hb_shape_plan_destroy(plan); }
};
using SetPtr = std::unique_ptr<hb_set_t, SetDeleter>;

// Big-endian reads from a font table, every one checked against the table's end.
class TableReader {
 public:
  // The blob reference is held as long as the reader, since `data_` points into the blob's memory.
  // A table the face lacks gives a length of 0, which is what Present tests.
  TableReader(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
    unsigned length = 0;
    data_ = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob_.get(), &length));
    size_ = length;
  }
  bool Present() const { return size_ > 0; }

  std::optional<unsigned> U16(size_t at) const {
    // Testing `at > size_` first keeps the unsigned subtraction from wrapping. Bytes 01 02 read as
    // 258; a single byte left at the end reads as nothing.
    if (data_ == nullptr || at > size_ || size_ - at < 2) return std::nullopt;
    return static_cast<unsigned>(data_[at] << 8 | data_[at + 1]);
  }
  std::optional<size_t> U32(size_t at) const {
    const auto high = U16(at), low = U16(at + 2);
    if (!high || !low) return std::nullopt;
    return size_t{*high} << 16 | *low;
  }

 private:
  std::unique_ptr<hb_blob_t, BlobDeleter> blob_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// What word-at-a-time shaping needs to know of one lookup: its type (an extension resolved), its flag,
// and whether any of its subtables matches by classes or gives a pair's second glyph a value.
struct LookupFacts {
  unsigned Type = 0;
  unsigned Flag = 0;
  bool ClassContext = false;
  bool SecondGlyphValue = false;
};

// Offsets nest: a lookup's counts from the lookup list, a subtable's from its lookup, a wrapped
// subtable's from the extension subtable itself. The entry for index 3 lies 2 + 2 x 3 = 8 bytes
// into the list. A failed read at any step gives nullopt, which the caller takes as a no.
std::optional<LookupFacts> ReadLookup(const TableReader& table, bool positioning, unsigned index) {
  const auto list = table.U16(8);  // the lookup list's offset, after version, scripts and features
  if (!list) return std::nullopt;
  const auto count = table.U16(*list);
  if (!count || index >= *count) return std::nullopt;
  const auto lookup_offset = table.U16(*list + 2 + 2 * size_t{index});
  if (!lookup_offset) return std::nullopt;
  const size_t lookup = *list + *lookup_offset;
  const auto type = table.U16(lookup), flag = table.U16(lookup + 2), subtables = table.U16(lookup + 4);
  if (!type || !flag || !subtables) return std::nullopt;
  LookupFacts facts{*type, *flag};
  const unsigned extension = positioning ? kGposExtension : kGsubExtension;
  for (unsigned i = 0; i < *subtables; ++i) {
    const auto subtable_offset = table.U16(lookup + 6 + 2 * size_t{i});
    if (!subtable_offset) return std::nullopt;
    size_t subtable = lookup + *subtable_offset;
    unsigned subtable_type = *type;
    if (*type == extension) {
      const auto wrapped = table.U16(subtable + 2);
      const auto offset = table.U32(subtable + 4);
      if (!wrapped || !offset) return std::nullopt;
      subtable_type = *wrapped;
      subtable += *offset;
      // The caller permits the space by lookup type, so a pair adjustment inside an extension must
      // be reported as type 2, not 9.
      facts.Type = subtable_type;
    }
    const auto format = table.U16(subtable);
    if (!format) return std::nullopt;
    const bool context = positioning ? (subtable_type == kGposContext || subtable_type == kGposChainContext)
                                     : (subtable_type == kGsubContext || subtable_type == kGsubChainContext);
    // Only the class format needs a flag: the other context formats name their glyphs, so a space
    // among them turns up in the collected glyph sets.
    if (context && *format == kClassFormat) facts.ClassContext = true;
    if (positioning && subtable_type == kGposPair) {
      const auto second_value_format = table.U16(subtable + 6);
      if (!second_value_format) return std::nullopt;
      if (*second_value_format != 0) facts.SecondGlyphValue = true;
    }
  }
  return facts;
}

bool HasTable(hb_face_t* face, hb_tag_t tag) {
  return TableReader(face, tag).Present();
}

// Pages through the feature tags 64 at a time; HarfBuzz sets `count` to the number written and
// returns the total. With 100 tags the second page starts at 64, brings 36 and ends the search;
// the test for a count of 0 rules out an endless loop.
bool PositioningHasKerning(hb_face_t* face) {
  std::array<hb_tag_t, 64> tags{};
  for (unsigned offset = 0;; offset += static_cast<unsigned>(tags.size())) {
    unsigned count = static_cast<unsigned>(tags.size());
    const unsigned total =
        hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GPOS, offset, &count, tags.data());
    for (unsigned i = 0; i < count; ++i) {
      if (tags[i] == HB_TAG('k', 'e', 'r', 'n')) return true;
    }
    if (count == 0 || offset + count >= total) return false;
  }
}

}  // namespace

bool WordsShapeAlone(hb_font_t* font, hb_script_t script) {
  // The checks below look for the space by its glyph number, so a font without one gets a no.
  hb_codepoint_t space = 0;
  if (!hb_font_get_nominal_glyph(font, kSpace, &space)) return false;
  hb_face_t* face = hb_font_get_face(font);
  for (const hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
                             HB_TAG('m', 'o', 'r', 't'), HB_TAG('t', 'r', 'a', 'k')}) {
    if (HasTable(face, tag)) return false;
  }
  // HarfBuzz takes the old kerning table only where the positioning table has no kerning of its own.
  if (HasTable(face, HB_TAG('k', 'e', 'r', 'n')) && !PositioningHasKerning(face)) return false;

  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = script;
  props.language = hb_language_get_default();
  // The plan is made with no extra features, so the answer covers rows shaped that way. The
  // direction, script and language set above decide which lookups it holds.
  const std::unique_ptr<hb_shape_plan_t, PlanDeleter> plan(
      hb_shape_plan_create_cached(face, &props, nullptr, 0, nullptr));
  const SetPtr lookups(hb_set_create());
  // In call order below: glyphs before the match, matched, after it, and put out by the lookup.
  // They are cleared for each lookup, because collecting adds to a set and a space left from an
  // earlier lookup would give a false no.
  const std::array<SetPtr, 4> glyphs = {SetPtr(hb_set_create()), SetPtr(hb_set_create()),
                                        SetPtr(hb_set_create()), SetPtr(hb_set_create())};
  for (const bool positioning : {false, true}) {
    const hb_tag_t tag = positioning ? HB_OT_TAG_GPOS : HB_OT_TAG_GSUB;
    const TableReader table(face, tag);
    hb_set_clear(lookups.get());
    hb_ot_shape_plan_collect_lookups(plan.get(), tag, lookups.get());
    // Starting from the invalid value makes the first step return the smallest lookup index.
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups.get(), &lookup);) {
      const std::optional<LookupFacts> facts = ReadLookup(table, positioning, lookup);
      if (!facts || facts->ClassContext || facts->SecondGlyphValue ||
          (facts->Flag & kIgnoreBaseGlyphs) != 0) {
        return false;
      }
      for (const SetPtr& set : glyphs) hb_set_clear(set.get());
      hb_ot_layout_lookup_collect_glyphs(face, tag, lookup, glyphs[0].get(), glyphs[1].get(), glyphs[2].get(),
                                         glyphs[3].get());
      bool sees_space = false;
      for (const SetPtr& set : glyphs) sees_space = sees_space || hb_set_has(set.get(), space);
      // Kerning "T" against a space passes, since each piece is shaped with the spaces around its
      // word; a substitution or a context rule that involves the space does not.
      if (sees_space && !(positioning && (facts->Type == kGposSingle || facts->Type == kGposPair)))
        return false;
    }
  }
  return true;
}

}  // namespace quilldeck
