// The palette indexes of smooth coverage, a pixel at a time, without a division or a branch so that the
// compiler may still run the loop in the baseline's vector registers.
#include "render/simd/kernel_declarations.h"

namespace quilldeck::simd::portable {

namespace {

// x / 255 for 0 <= x < 65535, in 16-bit arithmetic.
inline uint16_t Div255(uint16_t x) {
  return static_cast<uint16_t>((x + 1 + (x >> 8)) >> 8);
}

}  // namespace

void CoverageIndexes(const uint8_t* fill, const uint8_t* body, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t o = Div255(static_cast<uint16_t>(body[i] * kCoverageOpacitySteps + 127));
    const uint16_t f = Div255(static_cast<uint16_t>(fill[i] * (kCoverageFillSteps - 1) + 127));
    out[i] = o == 0 ? kClearIndex : static_cast<uint8_t>(f * kCoverageOpacitySteps + o - 1);
  }
}

}  // namespace quilldeck::simd::portable
