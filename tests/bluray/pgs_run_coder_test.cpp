// The run-length code of objects: the code words of the format for each kind of run, and rows that read
// back pixel for pixel through the test reader's decoder.
#include "bluray/pgs_run_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pgs_reader.h"
#include "pgs_test_pictures.h"
#include "support/portable_kernels.h"

namespace quilldeck::bluray {
namespace {

TEST(PgsRunCoder, CodeWordsOfEachKindOfRun) {
  struct Case {
    const char* name;
    int length;
    uint8_t entry;
    std::vector<uint8_t> code;
  };
  const Case cases[] = {
      {"one pixel of an entry", 1, 0x23, {0x23}},
      {"two pixels as single bytes", 2, 0x23, {0x23, 0x23}},
      {"three pixels as a short run", 3, 0x23, {0x00, 0x83, 0x23}},
      {"63 pixels, longest short run", 63, 0xFF, {0x00, 0xBF, 0xFF}},
      {"64 pixels, shortest long run", 64, 0xFF, {0x00, 0xC0, 0x40, 0xFF}},
      {"one pixel of entry 0", 1, 0, {0x00, 0x01}},
      {"entry 0 short", 63, 0, {0x00, 0x3F}},
      {"entry 0 long", 1920, 0, {0x00, 0x47, 0x80}},
      {"longest run", 16383, 7, {0x00, 0xFF, 0xFF, 0x07}},
      {"split beyond the longest run", 16384, 7, {0x00, 0xFF, 0xFF, 0x07, 0x07}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    AppendRun(out, c.length, c.entry);
    EXPECT_EQ(out, c.code);
  }
}

// Rows of short runs of every kind, as a smooth picture's edges make them: one, two and three pixels of
// an entry, of entry 0 and of the clear entry, in random order, so that runs coded as the pixels
// themselves meet run codes anywhere in a row and at its ends.
IndexedObject ShortRunsObject(int width, int height) {
  IndexedObject o{0, 0, width, height, {}};
  std::mt19937 random(7);
  const uint8_t entries[] = {0, 0x17, 0x18, kTransparentEntry};
  while (o.Pixels.size() < static_cast<size_t>(width) * height) {
    const uint8_t entry = entries[random() % 4];
    o.Pixels.insert(o.Pixels.end(), 1 + random() % 3, entry);
  }
  o.Pixels.resize(static_cast<size_t>(width) * height);
  return o;
}

TEST(PgsRunCoder, RowsDecodeToTheSamePixels) {
  const IndexedObject objects[] = {
      ShortRunsObject(8, 40),
      ShortRunsObject(63, 30),
      ShortRunsObject(1920, 12),
      test::PatternObject(0, 0, 8, 8),
      test::PatternObject(0, 0, 333, 17, 1),    // entry 0 and clear only
      test::NoiseObject(0, 0, 101, 9),          // no two neighbours alike
      test::PatternObject(0, 0, 4096, 8, 250),  // long rows, many entries
  };
  // The rows' runs are found by a vector kernel where the processor has one; the portable form codes
  // the same.
  for (const bool portable : {false, true}) {
    const quilldeck::test::PortableKernelsScope kernels(portable);
    for (const auto& o : objects) {
      SCOPED_TRACE(std::to_string(o.Width) + "x" + std::to_string(o.Height) + (portable ? ", portable" : ""));
      std::vector<uint8_t> code;
      EncodeObject(o, code);
      EXPECT_EQ(test::detail::DecodeRows(code, o.Width, o.Height), o.Pixels);
    }
  }
}

TEST(PgsRunCoder, AClearRowIsOneRunAndTheEndOfLine) {
  IndexedObject o{0, 0, 1920, 2, std::vector<uint8_t>(3840, kTransparentEntry)};
  std::vector<uint8_t> code;
  EncodeObject(o, code);
  EXPECT_EQ(code,
            (std::vector<uint8_t>{0x00, 0xC7, 0x80, 0xFF, 0x00, 0x00, 0x00, 0xC7, 0x80, 0xFF, 0x00, 0x00}));
}

}  // namespace
}  // namespace quilldeck::bluray
