#include "bluray/pgs_run_coder.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// The first run start after `from` (the mark past the row ends the search).
int NextStart(const uint64_t* starts, int from) {
  int k = from / 64;
  uint64_t bits = starts[k] & (~uint64_t{0} << (from % 64));
  while (bits == 0) bits = starts[++k];
  return 64 * k + std::countr_zero(bits);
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
  // Runs of one or two pixels of an entry other than 0 code to those pixels themselves, so only the
  // runs of entry 0 and those of three pixels or more are taken one by one and the pixels between them
  // are copied as they are. Film to 1080p SUP, CPU a subtitle (median of 7 in turn): 186 us taking
  // every run, 158 us.
  // The runs are found a vector at a time, and a row is coded into a buffer that stays in the cache and
  // appended at its length, not into room cleared at its worst case. The same: 199 us finding runs
  // eight pixels at a time, 184 us.
  const simd::Kernels& kernels = simd::ActiveKernels();
  const int words = width / 64 + 1;
  std::vector<uint64_t> starts(static_cast<size_t>(words)), zeros(starts.size()), coded_runs(starts.size());
  std::vector<uint8_t> coded(MaxRowBytes(width) + 16);
  std::vector<uint8_t> padded(static_cast<size_t>(width) + 16);  // a row with room to read past its end
  for (int y = 0; y < object.Height; ++y) {
    const uint8_t* row = object.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    std::memcpy(padded.data(), row, static_cast<size_t>(width));
    kernels.RunStarts(row, width, starts.data(), zeros.data());
    // A run starting at x is three pixels or longer when no run starts at x + 1 or x + 2. The mark at
    // `width` stays: the copy before it ends the row.
    for (int k = 0; k < words; ++k) {
      const uint64_t here = starts[static_cast<size_t>(k)];
      const uint64_t next = k + 1 < words ? starts[static_cast<size_t>(k) + 1] : 0;
      const uint64_t after_one = here >> 1 | next << 63, after_two = here >> 2 | next << 62;
      coded_runs[static_cast<size_t>(k)] = here & (zeros[static_cast<size_t>(k)] | ~(after_one | after_two));
    }
    uint8_t* at = coded.data();
    int x = 0;  // the first pixel not coded yet
    for (int k = 0; k < words; ++k) {
      for (uint64_t bits = coded_runs[static_cast<size_t>(k)]; bits != 0; bits &= bits - 1) {
        const int run_start = 64 * k + std::countr_zero(bits);
        // Sixteen bytes at a time, past the stretch's end into room the next code overwrites.
        for (int from = x; from < run_start; from += 16)
          std::memcpy(at + (from - x), padded.data() + from, 16);
        at += run_start - x;
        if (run_start == width) break;
        x = NextStart(starts.data(), run_start + 1);
        at = PutRun(at, x - run_start, row[run_start]);
      }
    }
    // end of line
    *at++ = kRunEscape;
    *at++ = kRunEscape;
    out.insert(out.end(), coded.data(), at);
  }
}

}  // namespace quilldeck::bluray
