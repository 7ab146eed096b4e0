#include "bluray/pgs_run_coder.h"

#include <algorithm>
#include <bit>

#include "bluray/pgs_format.h"
#include "render/simd/kernels.h"

namespace quilldeck::bluray {

namespace {

// The most bytes a row of `width` pixels codes to: two a pixel (a lone pixel of entry 0) and the end of
// line.
size_t MaxRowBytes(int width) {
  return 2 * static_cast<size_t>(width) + 2;
}

// Writes the code of `length` pixels of `entry` at `at`; returns where it ends.
uint8_t* PutRun(uint8_t* at, int length, uint8_t entry) {
  while (length > 0) {
    const int n = std::min(length, kMaxRunLength);
    length -= n;
    // One or two pixels of an entry other than 0 are cheaper as single bytes than as a run code.
    if (entry != 0 && n <= 2) {
      *at++ = entry;
      if (n == 2) *at++ = entry;
      continue;
    }
    *at++ = kRunEscape;
    const uint8_t color_flag = entry != 0 ? kRunColor : 0;
    if (n <= kShortRunMax) {
      *at++ = static_cast<uint8_t>(color_flag | n);
    } else {
      *at++ = static_cast<uint8_t>(color_flag | kRunLong | (n >> 8));
      *at++ = static_cast<uint8_t>(n & 0xFF);
    }
    if (entry != 0) *at++ = entry;
  }
  return at;
}

}  // namespace

void AppendRun(std::vector<uint8_t>& out, int length, uint8_t entry) {
  const size_t size = out.size();
  out.resize(size + 5 * (static_cast<size_t>(length) / kMaxRunLength + 1));
  out.resize(static_cast<size_t>(PutRun(out.data() + size, length, entry) - out.data()));
}

void EncodeObject(const IndexedObject& object, std::vector<uint8_t>& out) {
  const int width = object.Width;
  if (width <= 0) return;
  // Where each row's runs start, found a vector at a time, then taken word by word: the coder never
  // waits on one run's end before it looks for the next. A row is coded into a buffer that stays in the
  // cache and appended at its length, not into room cleared at its worst case.
  // Film to 1080p SUP, CPU a subtitle (median of 7 in turn): 199 us eight pixels at a time, 184 us.
  const simd::Kernels& kernels = simd::ActiveKernels();
  std::vector<uint64_t> starts(static_cast<size_t>(width / 64 + 1));
  std::vector<uint8_t> coded(MaxRowBytes(width));
  for (int y = 0; y < object.Height; ++y) {
    const uint8_t* row = object.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    kernels.RunStarts(row, width, starts.data());
    uint8_t* at = coded.data();
    int run_start = 0;
    for (int k = 0; k <= width / 64; ++k) {
      // Each start after the row's first ends the run before it.
      uint64_t bits = starts[static_cast<size_t>(k)] & (k == 0 ? ~uint64_t{1} : ~uint64_t{0});
      while (bits != 0) {
        const int end = 64 * k + std::countr_zero(bits);
        bits &= bits - 1;
        const uint8_t entry = row[run_start];
        if (entry != 0 && end - run_start == 1)
          *at++ = entry;  // the most common code of a smooth picture: one pixel of an edge
        else
          at = PutRun(at, end - run_start, entry);
        run_start = end;
      }
    }
    // end of line
    *at++ = kRunEscape;
    *at++ = kRunEscape;
    out.insert(out.end(), coded.data(), at);
  }
}

}  // namespace quilldeck::bluray
