// Every kernel of the vector table writes the same words and bytes as its portable twin, on random input
// that reaches the edges of their contracts. A processor without the vector table reports the comparison
// as skipped.
#include "render/simd/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace quilldeck::simd {
namespace {

#define SKIP_WITHOUT_VECTOR_KERNELS()                                                                    \
  if (VectorKernels() == nullptr)                                                                        \
  GTEST_SKIP() << "this processor (or build) lacks AVX-512 F/BW/VL/VBMI/VBMI2: the vector kernels were " \
                  "not compared with their portable twins"

// Words with about one bit in `sparseness` set.
std::vector<uint64_t> RandomWords(std::mt19937_64& random, size_t count, unsigned sparseness) {
  std::vector<uint64_t> words(count);
  for (uint64_t& w : words) {
    for (int bit = 0; bit < 64; ++bit) {
      if (random() % sparseness == 0) w |= uint64_t{1} << bit;
    }
  }
  return words;
}

TEST(SimdKernels, DilateSquareMatchesThePortableTwin) {
  SKIP_WITHOUT_VECTOR_KERNELS();
  std::mt19937_64 random(3);
  for (const int words : {1, 7, 8, 9, 12, 17}) {
    for (const int reach : {1, 2, 4, 9, 63}) {
      SCOPED_TRACE(testing::Message() << words << " words, reach " << reach);
      const int rows = 21;
      const size_t size = static_cast<size_t>(words * rows);
      const std::vector<uint64_t> in = RandomWords(random, size, 40);
      std::vector<uint64_t> scratch[2] = {std::vector<uint64_t>(size, 1), std::vector<uint64_t>(size, 2)};
      std::vector<uint64_t> out[2] = {std::vector<uint64_t>(size, 3), std::vector<uint64_t>(size, 4)};
      PortableKernels().DilateSquare(in.data(), words, rows, reach, scratch[0].data(), out[0].data());
      VectorKernels()->DilateSquare(in.data(), words, rows, reach, scratch[1].data(), out[1].data());
      EXPECT_EQ(scratch[0], scratch[1]);
      EXPECT_EQ(out[0], out[1]);
    }
  }
}

TEST(SimdKernels, PaintRingsMatchesThePortableTwin) {
  SKIP_WITHOUT_VECTOR_KERNELS();
  std::mt19937_64 random(5);
  for (const int words : {1, 8, 9, 12}) {
    for (const uint64_t last_columns : {~uint64_t{0}, uint64_t{0xFFFF}, uint64_t{0}}) {
      SCOPED_TRACE(testing::Message() << words << " words, last columns " << std::hex << last_columns);
      const int rows = 6;
      const int mask_stride = words + 3, layer_stride = 3 * kRowWords;
      const size_t masks = static_cast<size_t>(mask_stride * rows),
                   layer = static_cast<size_t>(layer_stride * rows);
      // The rings as the renderer makes them: glyphs within inner within outer.
      const std::vector<uint64_t> glyphs = RandomWords(random, masks, 4);
      std::vector<uint64_t> inner = RandomWords(random, masks, 3), outer = RandomWords(random, masks, 2);
      for (size_t i = 0; i < masks; ++i) {
        inner[i] |= glyphs[i];
        outer[i] |= inner[i];
      }
      const std::vector<uint64_t> before = RandomWords(random, layer, 3);
      std::vector<uint64_t> layers[2] = {before, before};
      for (int form = 0; form < 2; ++form) {
        RingRows r;
        r.Glyphs = glyphs.data();
        r.Inner = inner.data();
        r.Outer = outer.data();
        r.MaskStride = mask_stride;
        r.Text = layers[form].data();
        r.Antialias = layers[form].data() + kRowWords;
        r.Outline = layers[form].data() + 2 * kRowWords;
        r.LayerStride = layer_stride;
        r.Rows = rows;
        r.Words = words;
        r.LastColumns = last_columns;
        (form == 0 ? PortableKernels() : *VectorKernels()).PaintRings(r);
      }
      EXPECT_EQ(layers[0], layers[1]);
    }
  }
}

// Colour classes and values as the layer coder gives them: sources of one colour share the class of the
// first of them.
TEST(SimdKernels, CodeLayerRowMatchesThePortableTwin) {
  SKIP_WITHOUT_VECTOR_KERNELS();
  struct Case {
    const char* name;
    int classes[4];  // background, text, antialias, outline
    int values[4];
  } const cases[] = {
      {"four colours", {0, 1, 2, 3}, {0, 1, 3, 2}},
      {"text and outline alike", {0, 1, 2, 1}, {0, 1, 3, 1}},
      {"all alike", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a layer of the background's value", {0, 1, 2, 3}, {0, 1, 0, 2}},
  };
  std::mt19937_64 random(9);
  for (const Case& c : cases) {
    uint64_t planes[4][4];
    for (int s = 0; s < 4; ++s) {
      const int bits[4] = {c.classes[s] & 1, c.classes[s] & 2, c.values[s] & 1, c.values[s] & 2};
      for (int p = 0; p < 4; ++p) planes[s][p] = bits[p] != 0 ? ~uint64_t{0} : 0;
    }
    // Dense rows make hundreds of one-pixel runs; sparse and empty ones make runs longer than one code
    // word, some split right before the last pixel.
    for (const unsigned sparseness : {1u, 2u, 9u, 300u, 100000u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", one bit in " << sparseness);
      for (int trial = 0; trial < 20; ++trial) {
        const std::vector<uint64_t> text = RandomWords(random, kRowWords, sparseness);
        std::vector<uint64_t> antialias = RandomWords(random, kRowWords, sparseness);
        std::vector<uint64_t> outline = RandomWords(random, kRowWords, sparseness);
        // The layers never overlap.
        for (int k = 0; k < kRowWords; ++k) {
          antialias[k] &= ~text[k];
          outline[k] &= ~(text[k] | antialias[k]);
        }
        uint8_t bytes[2][kMaxRowBytes + 64] = {};
        const size_t sizes[2] = {
            PortableKernels().CodeLayerRow(text.data(), antialias.data(), outline.data(), planes, bytes[0]),
            VectorKernels()->CodeLayerRow(text.data(), antialias.data(), outline.data(), planes, bytes[1])};
        ASSERT_EQ(sizes[0], sizes[1]);
        ASSERT_LE(sizes[0], kMaxRowBytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes[0], bytes[0] + sizeof bytes[0]),
                  std::vector<uint8_t>(bytes[1], bytes[1] + sizeof bytes[1]));
      }
    }
  }
}

TEST(SimdKernels, CoverageIndexesMatchThePortableTwin) {
  SKIP_WITHOUT_VECTOR_KERNELS();
  // Every pair of text coverage and opacity once, in a run long enough for whole vectors, then short
  // runs from odd places for the masked tail.
  std::vector<uint8_t> fill(65536), body(65536);
  for (size_t i = 0; i < fill.size(); ++i) {
    fill[i] = static_cast<uint8_t>(i >> 8);
    body[i] = static_cast<uint8_t>(i);
  }
  auto compare = [&](size_t from, size_t count) {
    SCOPED_TRACE(testing::Message() << count << " pixels from " << from);
    std::vector<uint8_t> out[2] = {std::vector<uint8_t>(count + 64, 1), std::vector<uint8_t>(count + 64, 1)};
    PortableKernels().CoverageIndexes(fill.data() + from, body.data() + from, count, out[0].data());
    VectorKernels()->CoverageIndexes(fill.data() + from, body.data() + from, count, out[1].data());
    EXPECT_EQ(out[0], out[1]);  // the bytes past `count` untouched by both
  };
  compare(0, fill.size());
  for (const size_t count : {0, 1, 31, 32, 33, 95}) compare(1001, count);
}

TEST(SimdKernels, RunStartsMatchThePortableTwin) {
  SKIP_WITHOUT_VECTOR_KERNELS();
  std::mt19937_64 random(11);
  // Rows of zeros only, of two values (long runs, many zeros) and of many (a start at nearly every
  // pixel), at widths around the 64-pixel words; the word past a row whose width is a multiple of 64
  // holds only the end mark.
  for (const int width : {1, 2, 63, 64, 65, 127, 128, 1920, 4096}) {
    for (const unsigned values : {1u, 2u, 256u}) {
      SCOPED_TRACE(testing::Message() << width << " pixels of " << values << " values");
      std::vector<uint8_t> row(static_cast<size_t>(width));
      for (uint8_t& p : row) p = static_cast<uint8_t>(random() % values);
      const size_t words = static_cast<size_t>(width / 64 + 1);
      // The starts, then the zeros; one word more of each, which neither form writes.
      std::vector<uint64_t> marks[2] = {std::vector<uint64_t>(2 * words + 2, 5),
                                        std::vector<uint64_t>(2 * words + 2, 5)};
      for (int form = 0; form < 2; ++form) {
        const Kernels& kernels = form == 0 ? PortableKernels() : *VectorKernels();
        kernels.RunStarts(row.data(), width, marks[form].data(), marks[form].data() + words + 1);
      }
      EXPECT_EQ(marks[0], marks[1]);
      EXPECT_EQ(marks[1][words], 5u);
      EXPECT_EQ(marks[1][2 * words + 1], 5u);
    }
  }
}

}  // namespace
}  // namespace quilldeck::simd
