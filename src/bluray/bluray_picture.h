// What the Blu-ray encoder makes of a placed picture (render/placed_picture.h): objects of palette
// indexes.
#pragma once

#include <cstdint>
#include <vector>

#include "render/placed_picture.h"

namespace quilldeck::bluray {

// One object of a display set: an area of the frame and one palette index a pixel, row-major.
struct IndexedObject {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

}  // namespace quilldeck::bluray
