// A single sub-picture unit and a one-stream index head, as the tests build them: the program itself
// codes units through a VobSubWriter and writes each stream's section as the writer opens it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "render/line_layers.h"
#include "render/line_picture.h"
#include "vobsub/index_file.h"
#include "vobsub/palette.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck::test {

inline void EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors, double duration_ms,
                             std::vector<uint8_t>& unit, bool forced = false,
                             const UnitColors& unit_colors = kFixedUnitColors) {
  SubPictureEncoder().Encode(picture, colors, duration_ms, unit, forced, unit_colors);
}
inline void EncodeSubPicture(const TLineLayers& layers, const DrawingColors& colors, double duration_ms,
                             std::vector<uint8_t>& unit, bool forced = false) {
  SubPictureEncoder().Encode(layers, colors, duration_ms, unit, forced);
}
inline std::vector<uint8_t> EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors,
                                             double duration_ms, bool forced = false) {
  std::vector<uint8_t> unit;
  EncodeSubPicture(picture, colors, duration_ms, unit, forced);
  return unit;
}

// Every line up to and including "# Vob/Cell ID: 1, 1 (PTS: 0)": the common part and the section of the
// one stream (index 0, the settings' language, forced as the settings say).
inline std::string IndexHeader(const ConversionSettings& settings) {
  return IndexHeaderCommon(settings) + StreamSectionHeader(settings.LanguageCode(), 0, settings.Forced);
}

}  // namespace quilldeck::test
