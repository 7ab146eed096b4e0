#include "render/bit_mask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "render/simd/kernels.h"
#include "support/portable_kernels.h"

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

// Random masks of one to seventeen words a row, where bits cross words and vector lanes, grow exactly as
// the definition says, by every path this processor has.
TEST(DilateSquare, RandomMasksGrowAsTheDefinitionSays) {
  std::mt19937 random(11);
  for (int width : {40, 64, 130, 520, 1080}) {
    for (int reach : {0, 1, 2, 3, 5, 9}) {
      BitMask in;
      const PixelRect area{-64, 7, -64 + width, 7 + 23};
      in.Reset(area);
      // Sparse dots leave room to see each square's edges; a few short bars join them.
      for (int i = 0; i < width / 8; ++i) {
        const int x = area.Left + static_cast<int>(random() % static_cast<unsigned>(width));
        const int y = area.Top + static_cast<int>(random() % static_cast<unsigned>(area.Height()));
        in.SetRect({x, y, x + 1 + static_cast<int>(random() % 3), y + 1});
      }
      for (const bool portable : {true, false}) {
        const test::PortableKernelsScope kernels(portable);
        SCOPED_TRACE(testing::Message()
                     << "width " << width << " reach " << reach << " kernels " << simd::ActiveKernels().Name);
        BitMask scratch, out;
        DilateSquare(in, reach, scratch, out);
        for (int y = area.Top; y < area.Bottom; ++y) {
          for (int x = area.Left; x < area.Right; ++x) {
            bool want = false;
            for (int dy = -reach; dy <= reach && !want; ++dy) {
              for (int dx = -reach; dx <= reach && !want; ++dx) want = in.Test(x + dx, y + dy);
            }
            ASSERT_EQ(out.Test(x, y), want) << x << "," << y;
          }
        }
        // Nothing grows past the area's right edge, even inside the last word.
        const uint64_t* last = out.Row(0) + out.WordsPerRow() - 1;
        if (width % 64 != 0) {
          for (int y = 0; y < area.Height(); ++y) {
            EXPECT_EQ(last[static_cast<size_t>(y) * static_cast<size_t>(out.WordsPerRow())] >> (width % 64),
                      0u);
          }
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
