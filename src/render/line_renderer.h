// Drawing a subtitle line as a four-colour picture: text, a one-pixel antialias ring, an outline ring.
#pragma once

#include <string_view>

#include "job/conversion_settings.h"
#include "render/frame_geometry.h"
#include "render/line_picture.h"
#include "render/text_engine.h"

namespace quilldeck {

// The subtitle font of the settings.
FontSpec SubtitleFont(const ConversionSettings& settings);

// A frame of 720 x H on key blue with both rows drawn; BandTop/BandHeight from PlaceLine.
// `picture` is reused (no allocation when its size already fits).
void RenderSubtitleLine(TextEngine& engine, std::string_view text1, std::string_view text2,
                        const ConversionSettings& settings, TLinePicture& picture);
TLinePicture RenderSubtitleLine(TextEngine& engine, std::string_view text1, std::string_view text2,
                                const ConversionSettings& settings);

// The layered drawing of both rows into an existing picture (the preview draws onto its background).
// Touches no pixel outside the two rows' rings.
void DrawRows(TextEngine& engine, TLinePicture& picture, std::string_view text1, std::string_view text2,
              const TLineLayout& layout, const ConversionSettings& settings);

}  // namespace quilldeck
