#include "render/font_faces.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "job/conversion_settings.h"
#include "job/errors.h"
#include "render/font_match.h"

namespace quilldeck {
namespace {

constexpr int kPointsPerInch = 72;
constexpr int kPixelsPerInch = 96;
// Synthetic emboldening widens a glyph by about a 24th of the em (at least one pixel).
constexpr int kEmboldenDivisor = 24;
// FreeType's OS/2 version for a face without the table, and the OS/2 weight from which a face counts
// as bold.
constexpr FT_UShort kNoOs2Table = 0xFFFF;
constexpr FT_UShort kSemiBoldWeight = 600;
// Without an OS/2 table the strike-out sits at this share of the ascent.
constexpr double kFallbackStrikeoutShare = 0.3;

// A handful of fonts per run at most; more only in a long preview session.
constexpr size_t kMaxOpenFaces = 16;
constexpr size_t kFaceBlockBytes = 4096;

const TT_OS2* Os2Table(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 != nullptr && os2->version != kNoOs2Table ? os2 : nullptr;
}

// Underline and strike-out as rows below and above the baseline, from the face's own metrics.
void SetDecorations(FT_Face face, int style, FaceSetup& setup) {
  const int ascent = setup.Info.Ascent;
  const FT_Fixed y_scale = face->size->metrics.y_scale;
  const FT_Pos underline_thickness = FT_MulFix(face->underline_thickness, y_scale);
  const int thickness_px = std::max(RoundPixels(underline_thickness), 1);
  if (style & kStyleUnderline) {
    // underline_position is the centre of the stroke, negative below the baseline.
    const FT_Pos centre = FT_MulFix(face->underline_position, y_scale);
    const int top_below_baseline = RoundPixels(-centre - underline_thickness / 2);
    setup.Underline = {ascent + top_below_baseline, thickness_px};
  }
  if (style & kStyleStrikeOut) {
    const TT_OS2* os2 = Os2Table(face);
    int top_above_baseline = 0;
    int size_px = thickness_px;
    if (os2 != nullptr && os2->yStrikeoutSize > 0) {
      top_above_baseline = RoundPixels(FT_MulFix(os2->yStrikeoutPosition, y_scale));
      size_px = std::max(RoundPixels(FT_MulFix(os2->yStrikeoutSize, y_scale)), 1);
    } else {
      top_above_baseline = static_cast<int>(std::lround(ascent * kFallbackStrikeoutShare));
    }
    setup.Strikeout = {ascent - top_above_baseline, size_px};
  }
}

}  // namespace

bool FaceIsBold(FT_Face face) {
  if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
  const TT_OS2* os2 = Os2Table(face);
  return os2 != nullptr && os2->usWeightClass >= kSemiBoldWeight;
}

int EmPixelsForPoints(int points) {
  int64_t pt = points < 0 ? -int64_t{points} : int64_t{points};
  if (pt == 0) pt = TextEngine::kDefaultSizePt;
  const int64_t em = (pt * kPixelsPerInch * 2 + kPointsPerInch) / (2 * kPointsPerInch);
  return static_cast<int>(std::clamp<int64_t>(em, 1, TextEngine::kMaxEmPixels));
}

FontFaces::FontFaces() : faces_(kMaxOpenFaces, kFaceBlockBytes) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw Error("The font library could not be started");
  library_.reset(library);
}

// The faces go before the library that made them.
FontFaces::~FontFaces() {
  faces_.Clear();
}

const FontFaces::OpenFace& FontFaces::Open(const std::string& file, int index) {
  const uint64_t hash = HashBytes(file, static_cast<uint64_t>(index));
  const auto same = [&](const OpenFace& f) { return f.Index == index && f.File == file; };
  if (const OpenFace* open = faces_.Find(hash, same)) return *open;
  if (faces_.Full()) faces_.Clear();
  FT_Face face = nullptr;
  if (FT_New_Face(library_.get(), file.c_str(), index, &face) != 0) {
    throw Error("The font file \"" + file + "\" cannot be read");
  }
  return *faces_.Insert(hash, OpenFace{file, index, ++next_id_, {face, FaceDeleter{}}});
}

FaceSetup FontFaces::Select(const FontSpec& spec) {
  const bool bold = (spec.Style & kStyleBold) != 0;
  const bool italic = (spec.Style & kStyleItalic) != 0;
  const FontMatch match = MatchFont(spec.Name, bold, italic, spec.Charset);
  const OpenFace* open = &Open(match.File, match.FaceIndex);
  FT_Face face = open->Face.get();

  FaceSetup setup;
  setup.Face = face;
  setup.FaceId = open->Id;
  setup.Info.Family = match.Family;
  setup.Info.EmPixels = EmPixelsForPoints(spec.SizePt);
  setup.Info.SyntheticBold = bold && !FaceIsBold(face);
  setup.Info.SyntheticItalic = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(setup.Info.EmPixels)) != 0) {
    throw Error("The font \"" + match.File + "\" cannot be sized");
  }
  const FT_Size_Metrics& metrics = face->size->metrics;
  setup.Info.Ascent = std::max(CeilPixels(metrics.ascender), 0);
  setup.Info.Descent = std::max(CeilPixels(-metrics.descender), 0);
  setup.Embolden = setup.Info.SyntheticBold
                       ? std::max<FT_Pos>(kSubpixels, (setup.Info.EmPixels * kSubpixels / kEmboldenDivisor) &
                                                          ~FT_Pos{kSubpixels - 1})
                       : 0;
  SetDecorations(face, spec.Style, setup);
  return setup;
}

}  // namespace quilldeck
