// The run-length code of a presentation graphics object. Each row is a list of runs and ends with the
// two bytes 00 00:
//   CCCCCCCC                              one pixel of entry C (C not 0)
//   00000000 00LLLLLL                     L pixels (1..63) of entry 0
//   00000000 01LLLLLL LLLLLLLL            L pixels (64..16383) of entry 0
//   00000000 10LLLLLL CCCCCCCC            L pixels (3..63) of entry C
//   00000000 11LLLLLL LLLLLLLL CCCCCCCC   L pixels (64..16383) of entry C
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bluray/bluray_picture.h"

namespace quilldeck::bluray {

inline constexpr uint8_t kRunEscape = 0x00;
inline constexpr uint8_t kRunLong = 0x40;   // the length takes 14 bits over two bytes
inline constexpr uint8_t kRunColor = 0x80;  // an entry other than 0 follows the length
inline constexpr int kShortRunMax = 63;

// Appends the code of `length` pixels of `entry` (any length: runs beyond 16383 pixels are split).
void AppendRun(std::vector<uint8_t>& out, int length, uint8_t entry);

// Appends the coded rows of an object.
void EncodeObject(const IndexedObject& object, std::vector<uint8_t>& out);

}  // namespace quilldeck::bluray
