// Where the runs of a row of palette indexes start, and where its pixels are 0, a pixel at a time.
#include <algorithm>

#include "render/simd/kernel_declarations.h"

namespace quilldeck::simd::portable {

void RunStarts(const uint8_t* row, int width, uint64_t* starts, uint64_t* zeros) {
  std::fill_n(starts, width / 64 + 1, uint64_t{0});
  std::fill_n(zeros, width / 64 + 1, uint64_t{0});
  starts[0] = 1;
  for (int x = 1; x < width; ++x) starts[x / 64] |= uint64_t{row[x] != row[x - 1]} << (x % 64);
  starts[width / 64] |= uint64_t{1} << (width % 64);
  for (int x = 0; x < width; ++x) zeros[x / 64] |= uint64_t{row[x] == 0} << (x % 64);
}

}  // namespace quilldeck::simd::portable
