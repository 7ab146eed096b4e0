#include "vobsub/forced_display.h"

#include <cassert>

#include "vobsub/spu_encoder.h"

namespace quilldeck {
namespace {

// Offsets within a unit and within a control sequence.
constexpr size_t kUnitSizeField = 0;
constexpr size_t kFirstControlField = 2;
constexpr size_t kDelayFieldSize = 2;
constexpr size_t kNextControlField = kDelayFieldSize;     // after the delay
constexpr size_t kCommandsStart = kNextControlField + 2;  // after the next offset
constexpr size_t kLastControlSize = kCommandsStart + 2;   // delay, next, stop, end

size_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<size_t>(bytes[at]) << 8 | bytes[at + 1];
}

void WriteU16(std::vector<uint8_t>& bytes, size_t at, size_t value) {
  bytes[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

void MarkUnitForced(std::vector<uint8_t>& unit) {
  const size_t first = ReadU16(unit, kFirstControlField);
  const size_t last = ReadU16(unit, first + kNextControlField);
  assert(last > first && last + kLastControlSize <= unit.size());
  unit.insert(unit.begin() + static_cast<std::ptrdiff_t>(first + kCommandsStart), kCmdForcedStartDisplay);
  const size_t moved = last + 1;
  WriteU16(unit, first + kNextControlField, moved);
  WriteU16(unit, moved + kNextControlField, moved);  // the last sequence points to itself
  // The old pad byte, if any, goes; a new one comes if the unit's length turned odd.
  unit.resize(moved + kLastControlSize);
  if (unit.size() % 2 != 0) unit.push_back(kCmdEnd);
  WriteU16(unit, kUnitSizeField, unit.size());
}

bool IsUnitForced(std::span<const uint8_t> unit) {
  if (unit.size() < 4) return false;
  const size_t commands = ReadU16(unit, kFirstControlField) + kCommandsStart;
  return commands < unit.size() && unit[commands] == kCmdForcedStartDisplay;
}

}  // namespace quilldeck
