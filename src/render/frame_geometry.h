// The frame size and where a subtitle's two rows and its band go in it. Integer arithmetic only.
#pragma once

#include <algorithm>
#include <string_view>

namespace quilldeck {

inline constexpr int kFrameWidth = 720;

// 576 when the frame-rate text is exactly "25.000", else 480.
int FrameHeightForFps(std::string_view fps_text);

struct TLineLayout {
  int Row1X = 0, Row1Y = 0;
  int Row2X = 0, Row2Y = 0;
  int BandTop = 0;  // always even
  int BandHeight = 0;
};

// `align` is "center", "left" or "right"; any other text is treated as "center".
TLineLayout PlaceLine(int frame_height, std::string_view align, int offset, int offset_or, int w1, int h1,
                      int w2, int h2);

// Widens the band to hold frame rows `first` to `last`, the rows something was drawn on (none when
// first > last): a row's ink (a descender with its outline, an accent) may reach beyond the rows the
// layout gave the band. The top stays even; the band never shrinks.
template <typename Band>
void CoverInkedRows(Band& band, int first, int last) {
  if (first > last) return;
  int top = std::min(band.BandTop, first);
  if (top % 2 != 0) --top;
  const int bottom = std::max(band.BandTop + band.BandHeight, last + 1);
  band.BandTop = top;
  band.BandHeight = bottom - top;
}

// The band as the encoder may read it: inside the frame, starting on an even row so that the top
// field keeps the frame's even rows. Text placed partly outside the frame keeps what lies inside;
// a band wholly outside becomes two background rows at the nearest edge. Works on anything with
// Height, BandTop and BandHeight (a picture, a line's layer masks).
template <typename Band>
void ClampBandToFrame(Band& band) {
  const int height = band.Height;
  int top = std::clamp(band.BandTop, 0, height);
  int bottom = std::clamp(band.BandTop + band.BandHeight, 0, height);
  top -= top % 2;
  if (bottom - top < 1) {
    top = std::clamp(top, 0, height - 2);
    top -= top % 2;
    bottom = top + 2;
  }
  band.BandTop = top;
  band.BandHeight = bottom - top;
}

}  // namespace quilldeck
