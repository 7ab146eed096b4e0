// The layer coder's run-to-code-word step in AVX-512 vector code, for processors that have it. Only the
// sub-picture encoder calls it, and only after VectorRunCoderSupported() said yes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quilldeck::detail {

// Words of run starts and value planes per row: 12 x 64 columns cover the 720 of a row.
inline constexpr int kRunCoderWords = 12;
// Room the nibble buffer needs: every nibble of the longest row, plus one full vector store past it.
inline constexpr size_t kRunCoderNibbleRoom = 2 * (720 / 2 + 2) + 64 + 8;

// Whether this processor and system run the vector coder (AVX-512 F, BW, VL, VBMI and VBMI2).
bool VectorRunCoderSupported();

// The code words of one row's runs, one nibble per byte in the order they are written, and their count.
// The first run opens at column 1 with `first_value`; bit x of `starts` opens a run at column x (2..718
// only), whose value is bit x of `value_high`:`value_low`; the last run takes every column up to 720.
// A run longer than 255 pixels takes full 255-pixel words first. `nibbles` has kRunCoderNibbleRoom
// bytes; those past the count are left undefined.
size_t CodeRowRunsVector(const uint64_t* starts, const uint64_t* value_low, const uint64_t* value_high,
                         unsigned first_value, uint8_t* nibbles);

}  // namespace quilldeck::detail
