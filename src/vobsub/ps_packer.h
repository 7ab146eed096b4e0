// Sub-picture units in 2048-byte MPEG-2 program-stream packs (private stream 1, sub-stream 0x20).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "job/errors.h"

namespace quilldeck {

inline constexpr size_t kPackSize = 2048;
inline constexpr size_t kMaxPacksPerUnit = 9;
inline constexpr size_t kMaxUnitSize = 18211;  // 2019 + 8 x 2024
// Sub-picture streams are the private-stream-1 sub-streams 0x20 to 0x3F: 32 of them.
inline constexpr uint8_t kFirstSubPictureStream = 0x20;
inline constexpr int kMaxSubPictureStreams = 32;

// Thrown for a unit that nine packs cannot carry.
class UnitTooLargeError : public InputError {
 public:
  using InputError::InputError;
};

// 90 kHz time stamp of a start time: ms x 90, truncated, as 32 bits.
uint32_t PtsOfMs(double start_ms);

// Appends the unit's packs to `out` and returns their number (1..9). `stream` counts from 0 (sub-stream
// 0x20) to 31.
int PackSubPictureUnit(std::span<const uint8_t> unit, double start_ms, std::vector<uint8_t>& out,
                       int stream = 0);

}  // namespace quilldeck
