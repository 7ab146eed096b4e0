// Drawing a subtitle line as a four-colour picture: text, a one-pixel antialias ring, an outline ring,
// the rings grown from the glyph pixels by square dilation of bit masks.
#pragma once

#include <string_view>

#include "job/conversion_settings.h"
#include "render/block_layout.h"
#include "render/frame_geometry.h"
#include "render/line_layers.h"
#include "render/line_picture.h"
#include "render/renderer.h"
#include "render/text_engine.h"
#include "subtitle/subtitle.h"

namespace quilldeck {

// The subtitle font of the settings.
FontSpec SubtitleFont(const ConversionSettings& settings);

// The three colours of a drawn line, as pixels.
struct LineColors {
  Pixel Text;
  Pixel Outline;
  Pixel Antialias;
};
LineColors LineColorsOf(const ConversionSettings& settings);

// The antialias ring is always one pixel wide.
inline constexpr int kAntialiasReach = 1;
// The outline reach R in pixels: the OutlineWidth entry's number. With no entry chosen there is no
// outline ring: R is 1, and only the antialias ring is drawn.
int OutlineReach(const ConversionSettings& settings);

// A frame of 720 x H on key blue with both rows drawn; BandTop/BandHeight from PlaceLine.
// `picture` is reused (no allocation when its size already fits).
void RenderSubtitleLine(Renderer& renderer, std::string_view text1, std::string_view text2,
                        const ConversionSettings& settings, TLinePicture& picture);
TLinePicture RenderSubtitleLine(Renderer& renderer, std::string_view text1, std::string_view text2,
                                const ConversionSettings& settings);

// The same line as layer masks: the pixels RenderSubtitleLine would give, for the rows the rings reach,
// without filling or touching a frame of pixels (the generation run's path when nothing shows the
// picture). `layers` is reused.
void RenderSubtitleLayers(Renderer& renderer, std::string_view text1, std::string_view text2,
                          const ConversionSettings& settings, TLineLayers& layers);

// The first and last steps of RenderSubtitleLine around the drawing: a frame of 720 x H (H from the
// settings' frame rate) filled with key blue, `picture` reused; then the layout's band, widened over any
// row outside it that the drawing coloured (a descender's ring).
void StartLinePicture(const ConversionSettings& settings, TLinePicture& picture);
void EndLinePicture(int band_top, int band_height, TLinePicture& picture);

// The advance width a row of `width` takes once squeezed for a 16:9 frame (3/4 as wide).
int SqueezedWidth(int width);

// Measures both rows in the subtitle font and places them in a frame of `frame_height` rows.
TLineLayout LayOutLine(TextEngine& engine, std::string_view text1, std::string_view text2,
                       const ConversionSettings& settings, int frame_height);

// The layered drawing of both rows into an existing picture (the preview draws onto its background).
// Touches no pixel outside the two rows' rings.
void DrawRows(Renderer& renderer, TLinePicture& picture, std::string_view text1, std::string_view text2,
              const TLineLayout& layout, const ConversionSettings& settings);

// Lines drawn by their blocks (UsesBlockDrawing): every row of the layout, each row's styled pieces
// taken together, a later row's rings over an earlier row.
void DrawBlockRows(Renderer& renderer, TLinePicture& picture, const TBlockLayout& layout,
                   const ConversionSettings& settings);

// The run's entry points by line: lines drawn by their blocks (UsesBlockDrawing) are drawn so; the others
// as Text1 and Text2, as above. A line whose rows cannot be laid out (the width check refuses it before any
// run) throws InputError.
void RenderSubtitleLine(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                        const ConversionSettings& settings, TLinePicture& picture);
void RenderSubtitleLayers(Renderer& renderer, const TSubtitleLine& line, LinePlacement placement,
                          const ConversionSettings& settings, TLineLayers& layers);

}  // namespace quilldeck
