#include "render/frame_geometry.h"

namespace quilldeck {

namespace {

constexpr int kPalFrameHeight = 576;
constexpr int kNtscFrameHeight = 480;
constexpr std::string_view kPalFps = "25.000";

// Distance kept between a left- or right-aligned row and the frame's side.
constexpr int kSideMargin = 4;
// Rows between the bottom of the first row's cell and the frame's bottom edge when Offset is 0.
constexpr int kBottomMargin = 40;
// Rows the band reaches below the second row's cell.
constexpr int kBandTail = 6;

int RowX(std::string_view align, int width) {
  if (align == "left") return kSideMargin;
  if (align == "right") return kFrameWidth - width - kSideMargin;
  // "center", and any text that is none of the three words.
  return kFrameWidth / 2 - width / 2;
}

}  // namespace

int FrameHeightForFps(std::string_view fps_text) {
  return fps_text == kPalFps ? kPalFrameHeight : kNtscFrameHeight;
}

TLineLayout PlaceLine(int frame_height, std::string_view align, int offset, int offset_or, int w1, int h1,
                      int w2, int h2) {
  TLineLayout layout;
  layout.Row1X = RowX(align, w1);
  layout.Row2X = RowX(align, w2);
  layout.Row1Y = frame_height - h1 - kBottomMargin - offset;
  layout.Row2Y = layout.Row1Y + h2 - offset_or;
  // Both interlaced fields must start on the same picture row, so the band begins on an even row; its
  // height is kept as computed even when the start moves up by one.
  layout.BandTop = layout.Row1Y % 2 == 0 ? layout.Row1Y : layout.Row1Y - 1;
  layout.BandHeight = h1 + h2 - offset_or + kBandTail;
  // That height assumes two rows: with one row and an overlap above the tail, or an empty first row, it
  // would end inside a row and cut its descenders off. The band always reaches the last row's bottom.
  if (h1 > 0 || h2 > 0) {
    const int rows_bottom = h2 > 0 ? layout.Row2Y + h2 : layout.Row1Y + h1;
    layout.BandHeight = std::max(layout.BandHeight, rows_bottom - layout.BandTop);
  }
  return layout;
}

}  // namespace quilldeck
