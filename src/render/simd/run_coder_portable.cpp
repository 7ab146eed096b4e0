// The layer run coder in portable code: a word of 64 columns yields its run starts and their values with
// a few word operations, and each run then costs a table look-up and a store.
#include <array>
#include <bit>
#include <cstring>

#include "render/simd/kernel_declarations.h"

namespace quilldeck::simd::portable {
namespace {

constexpr int kSources = 4;  // the background, then the text, antialias and outline layers
constexpr int kNibbleBits = 4;
constexpr size_t kRowEndNibbles = 2 * kEndOfLineBytes;
// A row's nibbles never outnumber twice its largest size; the last store and the row's end may write up
// to 8 bytes past them.
constexpr size_t kRowNibbles = 2 * kMaxRowBytes + 8;
static_assert(kRowWords * 64 >= kRowPixels && (kRowWords - 1) * 64 < kRowPixels - 1);

// The code word of a run of 0..255 pixels, indexed by length x 4 + value, as one nibble per byte in the
// order they are written (bits 0-31, byte 0 first) and its nibble count in bits 32-39.
constexpr size_t kSpreadCodeCount = (kMaxCodedRun + 1) * 4;
constexpr std::array<uint64_t, kSpreadCodeCount> kSpreadCodes = [] {
  std::array<uint64_t, kSpreadCodeCount> codes{};
  for (unsigned length = 0; length <= kMaxCodedRun; ++length) {
    const unsigned nibbles = CodeNibbles(length);
    for (unsigned value = 0; value < 4; ++value) {
      const unsigned word = length << kValueBits | value;
      uint64_t spread = 0;
      for (unsigned i = 0; i < nibbles; ++i)
        spread |= uint64_t{(word >> (kNibbleBits * (nibbles - 1 - i))) & 0xF} << (8 * i);
      codes[length * 4 + value] = spread | uint64_t{nibbles} << 32;
    }
  }
  return codes;
}();

// Stores a code word of 0..255 pixels at `at`, a nibble per byte; returns the end. Four bytes are stored
// whatever the word's length.
uint8_t* PutSpreadCode(uint8_t* at, unsigned length, unsigned value) {
  const uint64_t code = kSpreadCodes[length * 4 + value];
  auto word = static_cast<uint32_t>(code);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  std::memcpy(at, &word, sizeof word);
  return at + (code >> 32);
}

// A run of 1 or more pixels: full 255-pixel words first, the rest last.
uint8_t* PutSpreadRun(uint8_t* at, unsigned length, unsigned value) {
  if (length > kMaxCodedRun) [[unlikely]] {
    do {
      at = PutSpreadCode(at, kMaxCodedRun, value);
      length -= kMaxCodedRun;
    } while (length > kMaxCodedRun);
    if (length == 0) return at;
  }
  return PutSpreadCode(at, length, value);
}

// The code words of the row's runs, one nibble per byte; returns their count. Bit x of `starts` opens a
// run at column x, whose value is bit x of `value_high`:`value_low`; the first run opens at column 1
// with `value`, the last one takes every column up to the row's end.
size_t CodeRowRuns(const uint64_t* starts, const uint64_t* value_low, const uint64_t* value_high,
                   uint8_t value, uint8_t* nibbles) {
  uint8_t* at = nibbles;
  unsigned start = 1;
  for (int k = 0; k < kRowWords; ++k) {
    uint64_t bits = starts[k];
    const uint64_t low = value_low[k], high = value_high[k];
    const unsigned base = static_cast<unsigned>(k) * 64;
    while (bits != 0) {
      const unsigned bit = static_cast<unsigned>(std::countr_zero(bits));
      bits &= bits - 1;
      const unsigned x = base + bit;
      at = PutSpreadRun(at, x - start, value);
      start = x;
      value = static_cast<uint8_t>(((high >> bit) & 1) << 1 | ((low >> bit) & 1));
    }
  }
  at = PutSpreadRun(at, kRowPixels - start, value);
  return static_cast<size_t>(at - nibbles);
}

}  // namespace

size_t CodeLayerRow(const uint64_t* text, const uint64_t* antialias, const uint64_t* outline,
                    const uint64_t (*planes)[4], uint8_t* out) {
  // First the whole row's run starts and value planes, then the runs: split so that the loop writing the
  // runs keeps all of its state in registers.
  uint64_t starts[kRowWords];
  uint64_t value_low[kRowWords];
  uint64_t value_high[kRowWords];
  uint64_t class_carry[2] = {0, 0};
  for (int k = 0; k < kRowWords; ++k) {
    const uint64_t t = text[k], a = antialias[k], o = outline[k];
    if ((t | a | o) == 0) {
      // All background, the first colour class: a run starts on the word's first column only if the
      // column before it was of another class.
      starts[k] = class_carry[0] | class_carry[1];
      class_carry[0] = class_carry[1] = 0;
      value_low[k] = planes[0][2];
      value_high[k] = planes[0][3];
      continue;
    }
    const uint64_t sources[kSources] = {~(t | a | o), t, a, o};
    uint64_t plane[4] = {0, 0, 0, 0};  // class bit 0, class bit 1, value bit 0, value bit 1
    for (int s = 0; s < kSources; ++s) {
      for (int p = 0; p < 4; ++p) plane[p] |= sources[s] & planes[s][p];
    }
    // Column x starts a run when its class differs from column x - 1's.
    uint64_t start_bits = 0;
    for (int p = 0; p < 2; ++p) {
      start_bits |= plane[p] ^ ((plane[p] << 1) | class_carry[p]);
      class_carry[p] = plane[p] >> 63;
    }
    starts[k] = start_bits;
    value_low[k] = plane[2];
    value_high[k] = plane[3];
  }
  const auto value_at = [&](int x) {
    const int k = x / 64, bit = x % 64;
    return static_cast<uint8_t>(((value_high[k] >> bit) & 1) << 1 | ((value_low[k] >> bit) & 1));
  };
  // Pixel 0 is never coded: its colour only opens the first run, at column 1. A run starting at column 1
  // leaves that first run empty, and pixel 1's value opens the row instead. Pixel 719 is coded by the last
  // run's extra pixel, so no run starts after column 718.
  constexpr int kLastCoded = kRowPixels - 2;
  const uint8_t value = value_at((starts[0] & 2) != 0 ? 1 : 0);
  starts[0] &= ~uint64_t{3};
  starts[kLastCoded / 64] &= (uint64_t{2} << (kLastCoded % 64)) - 1;

  uint8_t nibbles[kRowNibbles];
  const size_t coded = CodeRowRuns(starts, value_low, value_high, value, nibbles);
  // The pad nibble that ends the row on a byte, then the end-of-line code: zero nibbles. They go out
  // packed in pairs, high nibble first.
  std::memset(nibbles + coded, 0, kRowEndNibbles + 1);
  const size_t count = (coded + 1) / 2 * 2 + kRowEndNibbles;
  for (size_t i = 0; i < count; i += 2)
    *out++ = static_cast<uint8_t>(nibbles[i] << kNibbleBits | nibbles[i + 1]);
  return count / 2;
}

}  // namespace quilldeck::simd::portable
