#include "render/bit_mask.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quilldeck {
namespace {

// A single pixel grows into a (2r+1)^2 square wherever it sits relative to the 64-pixel words,
// including squares that straddle two words.
TEST(DilateSquare, DotGrowsIntoASquareAcrossWordBoundaries) {
  for (int reach : {1, 2, 4}) {
    for (int dot_x : {4, 30, 59, 60, 63, 64, 67, 127, 128, 131}) {
      SCOPED_TRACE(testing::Message() << "reach " << reach << " dot " << dot_x);
      BitMask in, scratch, out;
      in.Reset({-4, 10, 136, 30});
      in.SetRect({dot_x, 20, dot_x + 1, 21});
      DilateSquare(in, reach, scratch, out);
      for (int y = 10; y < 30; ++y) {
        for (int x = -4; x < 136; ++x) {
          const bool want = std::abs(x - dot_x) <= reach && std::abs(y - 20) <= reach;
          ASSERT_EQ(out.Test(x, y), want) << x << "," << y;
        }
      }
    }
  }
}

TEST(BitMask, OrByteClipsToTheArea) {
  BitMask m;
  m.Reset({10, 0, 75, 1});
  m.OrByte(6, 0, 0xFF);   // pixels 6..13: only 10..13 inside
  m.OrByte(70, 0, 0xFF);  // pixels 70..77: only 70..74 inside
  m.OrByte(60, 0, 0x81);  // pixels 60 and 67 (straddles words at 74 = 10 + 64)
  for (int x = 0; x < 90; ++x) {
    const bool want = (x >= 10 && x <= 13) || (x >= 70 && x <= 74) || x == 60 || x == 67;
    EXPECT_EQ(m.Test(x, 0), want) << x;
  }
}

}  // namespace
}  // namespace quilldeck
