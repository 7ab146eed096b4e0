// The frame size and where a subtitle's two rows and its band go in it. Integer arithmetic only.
#pragma once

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

}  // namespace quilldeck
