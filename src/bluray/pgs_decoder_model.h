// When a player's presentation graphics decoder is busy with a display set. A set is read into the coded
// data buffer at its decoding time stamp (the DTS of its composition); the object decoder then decodes
// its objects one after the other at kPixelDecodingRate (the DTS and PTS of each ODS bracket that work),
// while an epoch start clears the whole graphics plane at kPixelTransferRate; each window is then drawn
// into the plane at kPixelTransferRate once its object is decoded and the plane is clear. The composition
// is shown at its PTS, which must leave time for all of this: a set decoded late shows late or flickers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quilldeck::bluray {

struct Area {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int64_t Pixels() const { return int64_t(Width) * Height; }
  bool Overlaps(const Area& o) const {
    return X < o.X + o.Width && o.X < X + Width && Y < o.Y + o.Height && o.Y < Y + Height;
  }
};

// 90 kHz ticks to decode an object of so many pixels, and to move so many pixels into the plane.
int64_t ObjectDecodeTicks(int64_t pixels);
int64_t TransferTicks(int64_t pixels);

// The work of one display set, in ticks from its composition's DTS.
struct SetTiming {
  std::vector<int64_t> ObjectDecoded;  // when each object (in window order) is decoded
  int64_t Duration = 0;                // when the composition can be shown
};

// A set with one object per window (objects[i] shown in windows[i]); with no objects, the windows are
// cleared. An epoch start first clears the frame.
SetTiming TimeDisplaySet(int frame_width, int frame_height, bool epoch_start, std::span<const Area> windows,
                         bool with_objects);

}  // namespace quilldeck::bluray
