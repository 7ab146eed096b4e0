// Small pictures for the Blu-ray tests: indexed objects of a few entries, and a coverage block drawn as a
// bar of text inside a soft outline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bluray/bluray_picture.h"
#include "bluray/pgs_palette.h"

namespace quilldeck::bluray::test {

// An object whose pixels cycle through entries 0..`entries`-1 with clear pixels between, a pattern that
// shows any row or column slip after a round trip.
inline IndexedObject PatternObject(int x, int y, int width, int height, int entries = 4) {
  IndexedObject o{x, y, width, height, {}};
  o.Pixels.resize(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int v = (r * 7 + c / 3) % (entries + 1);
      o.Pixels[static_cast<size_t>(r) * width + c] =
          v == entries ? kTransparentEntry : static_cast<uint8_t>(v);
    }
  return o;
}

// Pixels that barely compress: every one differs from its neighbour.
inline IndexedObject NoiseObject(int x, int y, int width, int height, uint32_t seed = 1) {
  IndexedObject o{x, y, width, height, {}};
  std::mt19937 rng(seed);
  o.Pixels.resize(static_cast<size_t>(width) * height);
  for (auto& p : o.Pixels) p = static_cast<uint8_t>(1 + rng() % 200);
  return o;
}

inline Palette GreyPalette(int count) {
  Palette p;
  p.Count = count;
  for (int i = 0; i < count; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 255 / std::max(1, count - 1));
    p.Entries[i] = EntryOf(MakeColor(v, v, v), 255, ColorMatrix::kBt709);
    p.Argb[i] = 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
  }
  return p;
}

inline QuantizedPicture Picture(std::vector<IndexedObject> objects, int entries = 201) {
  return QuantizedPicture{GreyPalette(entries), std::move(objects)};
}

// Text coverage in the middle rows, an outline of `ring` pixels around it whose outer pixel is half
// covered.
inline PictureBlock CoverageBar(int x, int y, int width, int height, int ring) {
  PictureBlock b{x, y, width, height, {}, {}, {}};
  b.Fill.assign(b.PixelCount(), 0);
  b.Body.assign(b.PixelCount(), 0);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int edge = std::min({r, c, height - 1 - r, width - 1 - c});
      const size_t i = static_cast<size_t>(r) * width + c;
      b.Body[i] = edge == 0 ? 128 : 255;
      b.Fill[i] = edge > ring ? 255 : edge == ring ? 100 : 0;
    }
  return b;
}

}  // namespace quilldeck::bluray::test
