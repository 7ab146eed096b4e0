// The colours of an SSA/ASS script on a DVD. A sub-picture shows four colours, chosen per picture from
// the sixteen of the index file: the file's sixteen are the colours its pictures paint (the styles'
// fill, outline and shadow colours and those of override tags), and each picture takes the four it
// needs (transparent, fill, outline or shadow, and an edge or a second fill), with ASS transparency as
// the DVD contrast.
#pragma once

#include <span>
#include <vector>

#include "render/ass_renderer.h"
#include "render/line_picture.h"
#include "vobsub/palette.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {

inline constexpr size_t kDvdPaletteEntries = 16;

// Up to sixteen colours: those painted in the most pictures first.
std::vector<Color> AssPalette(std::span<const AssPicture> pictures);

// The stand-in colours of pixel values 1 (fill), 2 (outline or shadow) and 3 (edge or a further colour)
// in the frame pictures below; the unit's colour command gives them their palette entries.
inline constexpr DrawingColors kAssValueKeys = {MakeColor(255, 255, 255), MakeColor(0, 0, 0),
                                                MakeColor(128, 128, 128)};

struct DvdPictureColors {
  UnitColors Unit{};
  int Entries[4] = {0, 0, 0, 0};    // palette entry of values 0..3
  int Contrasts[4] = {0, 0, 0, 0};  // 0 (transparent) .. 15 (opaque) of values 0..3
};

// Draws `picture` into `frame` (a whole frame of `frame_height` rows, pixels in kAssValueKeys and key
// blue) and chooses its four colours from `palette`.
DvdPictureColors ToDvdPicture(const AssPicture& picture, std::span<const Color> palette, int frame_height,
                              TLinePicture& frame);

}  // namespace quilldeck
