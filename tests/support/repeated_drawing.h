// The literal repeated drawing, the plain reference the renderer's dilation must match pixel for pixel:
// each row drawn (2R+1)^2 times shifted in the outline colour, 9 times in the antialias colour and once
// in the text colour, with the text engine's own DrawText. Slow, and only for tests and the benchmark.
#pragma once

#include <string_view>

#include "job/conversion_settings.h"
#include "render/block_layout.h"
#include "render/frame_geometry.h"
#include "render/line_picture.h"
#include "render/renderer.h"
#include "subtitle/subtitle.h"

namespace quilldeck::test {

// DrawRows by repeated drawing: the outline pass, the antialias pass and the text pass of the first row,
// then of the second.
void DrawRowsRepeated(TextEngine& engine, TLinePicture& picture, std::string_view text1,
                      std::string_view text2, const TLineLayout& layout, const ConversionSettings& settings);

// DrawBlockRows by repeated drawing: row after row, all of a row's styled pieces in each pass.
void DrawBlockRowsRepeated(Renderer& renderer, TLinePicture& picture, const TBlockLayout& layout,
                           const ConversionSettings& settings);

// RenderSubtitleLine's frames, drawn so. The repeated drawing knows no squeeze: a line for a 16:9 frame
// (settings.Anamorphic) is drawn by the renderer itself. A line whose rows cannot be laid out throws
// InputError, as in the renderer.
TLinePicture RenderSubtitleLineRepeated(Renderer& renderer, std::string_view text1, std::string_view text2,
                                        const ConversionSettings& settings);
void RenderSubtitleLineRepeated(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                                const ConversionSettings& settings, TLinePicture& picture);

}  // namespace quilldeck::test
