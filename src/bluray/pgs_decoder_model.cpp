#include "bluray/pgs_decoder_model.h"

#include <algorithm>

#include "bluray/pgs_format.h"

namespace quilldeck::bluray {

namespace {

int64_t TicksAtRate(int64_t pixels, int64_t bits_per_second) {
  const int64_t work = pixels * 8 * kClockHz;
  return (work + bits_per_second - 1) / bits_per_second;
}

}  // namespace

int64_t ObjectDecodeTicks(int64_t pixels) {
  return TicksAtRate(pixels, kPixelDecodingRate);
}
int64_t TransferTicks(int64_t pixels) {
  return TicksAtRate(pixels, kPixelTransferRate);
}

SetTiming TimeDisplaySet(int frame_width, int frame_height, bool epoch_start, std::span<const Area> windows,
                         bool with_objects) {
  SetTiming timing;
  int64_t plane_ready = epoch_start ? TransferTicks(int64_t(frame_width) * frame_height) : 0;
  if (!with_objects) {
    // Clearing: each window is emptied in the plane.
    for (const auto& w : windows) plane_ready += TransferTicks(w.Pixels());
    timing.Duration = plane_ready;
    return timing;
  }
  int64_t decoded = 0;
  int64_t t = plane_ready;
  for (const auto& w : windows) {
    decoded += ObjectDecodeTicks(w.Pixels());
    timing.ObjectDecoded.push_back(decoded);
    // A window is drawn once its object is decoded and the plane (or the previous window) is done.
    t = std::max(t, decoded) + TransferTicks(w.Pixels());
  }
  timing.Duration = t;
  return timing;
}

}  // namespace quilldeck::bluray
