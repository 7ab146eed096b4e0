// A picture of palette indexes as a PNG with alpha (8-bit RGBA, straight alpha), through libpng.
#pragma once

#include <cstdint>
#include <string>

#include "bluray/bluray_picture.h"
#include "bluray/pgs_palette.h"

namespace quilldeck::bluray {

// The PNG bytes of `object` in the colours of `palette`.
std::string EncodePng(const IndexedObject& object, const Palette& palette);

}  // namespace quilldeck::bluray
