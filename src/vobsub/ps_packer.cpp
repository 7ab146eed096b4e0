#include "vobsub/ps_packer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace quilldeck {
namespace {

// Pack header, the same in every pack: start code, a fixed system clock reference (base 2887744,
// extension 84, with its marker bits; players take the timing from the PES time stamps), program mux
// rate 25200 with two marker bits, then five reserved bits and a stuffing length of 0.
constexpr uint8_t kPackHeader[] = {
    0x00, 0x00, 0x01, 0xBA,              // pack start code
    0x44, 0x02, 0xC4, 0x82, 0x04, 0xA9,  // system clock reference
    0x01, 0x89, 0xC3,                    // program mux rate, markers
    0xF8,                                // reserved, pack stuffing length 0
};
constexpr size_t kPackHeaderSize = sizeof(kPackHeader);

constexpr uint8_t kPrivateStream1StartCode[] = {0x00, 0x00, 0x01, 0xBD};
constexpr uint8_t kPaddingStartCode[] = {0x00, 0x00, 0x01, 0xBE};
constexpr uint8_t kPesFlags1 = 0x81;            // marker bits 10, original-or-copy set
constexpr uint8_t kPesFlags2WithPts = 0x80;     // PTS only
constexpr uint8_t kPesFlags2None = 0x00;        // no optional fields
constexpr uint8_t kPtsHeaderDataLength = 0x05;  // the 5 PTS bytes
constexpr uint8_t kNoHeaderData = 0x00;
constexpr uint8_t kStuffingByte = 0xFF;

constexpr size_t kStartCodeSize = 4;
constexpr size_t kLengthFieldSize = 2;
constexpr size_t kPtsSize = 5;
// PES bytes counted by the length field before the payload: flags, header data length, [PTS], sub-stream.
constexpr size_t kFirstPesAfterLength = 3 + kPtsSize + 1;
constexpr size_t kNextPesAfterLength = 3 + 1;
constexpr size_t kFirstPesHeaderSize = kStartCodeSize + kLengthFieldSize + kFirstPesAfterLength;  // 15
constexpr size_t kNextPesHeaderSize = kStartCodeSize + kLengthFieldSize + kNextPesAfterLength;    // 10
constexpr size_t kFirstPayloadMax = kPackSize - kPackHeaderSize - kFirstPesHeaderSize;            // 2019
constexpr size_t kNextPayloadMax = kPackSize - kPackHeaderSize - kNextPesHeaderSize;              // 2024
static_assert(kMaxUnitSize == kFirstPayloadMax + (kMaxPacksPerUnit - 1) * kNextPayloadMax);

// A padding packet needs its start code and length; a shorter gap is filled with stuffing bytes.
constexpr size_t kPaddingPacketHeaderSize = kStartCodeSize + kLengthFieldSize;

// PTS field: the 33-bit time stamp in three pieces of 3, 15 and 15 bits, each followed by a marker bit.
// Bit 32 is always 0, since the stamp is a 32-bit number.
constexpr uint8_t kPtsOnlyPrefix = 0x20;
constexpr uint8_t kMarkerBit = 0x01;

constexpr double kTicksPerMs = 90.0;
constexpr double kPtsWrap = 4294967296.0;

void AppendU16(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void AppendPts(std::vector<uint8_t>& out, uint32_t pts) {
  out.push_back(static_cast<uint8_t>(kPtsOnlyPrefix | ((pts >> 29) & 0x06) | kMarkerBit));  // bits 31..30
  out.push_back(static_cast<uint8_t>((pts >> 22) & 0xFF));                                  // bits 29..22
  out.push_back(static_cast<uint8_t>(((pts >> 14) & 0xFE) | kMarkerBit));                   // bits 21..15
  out.push_back(static_cast<uint8_t>((pts >> 7) & 0xFF));                                   // bits 14..7
  out.push_back(static_cast<uint8_t>(((pts << 1) & 0xFE) | kMarkerBit));                    // bits 6..0
}

size_t PackCount(size_t unit_size) {
  if (unit_size <= kFirstPayloadMax) return 1;
  return (unit_size - kFirstPayloadMax - 1) / kNextPayloadMax + 2;
}

}  // namespace

uint32_t PtsOfMs(double start_ms) {
  const double ticks = std::trunc(start_ms * kTicksPerMs);
  if (!std::isfinite(ticks)) return 0;
  // Low 32 bits of the truncated count: a start after about 13 h 15 min wraps around. fmod is exact.
  double low = std::fmod(ticks, kPtsWrap);
  if (low < 0) low += kPtsWrap;
  return static_cast<uint32_t>(low);
}

int PackSubPictureUnit(std::span<const uint8_t> unit, double start_ms, std::vector<uint8_t>& out,
                       int stream) {
  if (unit.size() > kMaxUnitSize) {
    throw UnitTooLargeError(
        "The subtitle picture takes " + std::to_string(unit.size()) + " bytes, more than the " +
        std::to_string(kMaxUnitSize) +
        " bytes that nine packs of the .sub file carry; use a smaller font or fewer rows");
  }
  assert(stream >= 0 && stream < kMaxSubPictureStreams);
  const auto sub_stream = static_cast<uint8_t>(kFirstSubPictureStream + stream);
  const size_t packs = PackCount(unit.size());
  out.reserve(out.size() + packs * kPackSize);

  size_t done = 0;
  for (size_t k = 0; k < packs; ++k) {
    const bool first = k == 0;
    const bool last = k + 1 == packs;
    const size_t payload = std::min(unit.size() - done, first ? kFirstPayloadMax : kNextPayloadMax);

    out.insert(out.end(), std::begin(kPackHeader), std::end(kPackHeader));
    out.insert(out.end(), std::begin(kPrivateStream1StartCode), std::end(kPrivateStream1StartCode));
    AppendU16(out, (first ? kFirstPesAfterLength : kNextPesAfterLength) + payload);
    out.push_back(kPesFlags1);
    if (first) {
      out.push_back(kPesFlags2WithPts);
      out.push_back(kPtsHeaderDataLength);
      AppendPts(out, PtsOfMs(start_ms));
    } else {
      out.push_back(kPesFlags2None);
      out.push_back(kNoHeaderData);
    }
    out.push_back(sub_stream);
    out.insert(out.end(), unit.begin() + static_cast<std::ptrdiff_t>(done),
               unit.begin() + static_cast<std::ptrdiff_t>(done + payload));
    done += payload;

    if (last) {
      const size_t padding =
          kPackSize - kPackHeaderSize - (first ? kFirstPesHeaderSize : kNextPesHeaderSize) - payload;
      if (padding >= kPaddingPacketHeaderSize) {
        out.insert(out.end(), std::begin(kPaddingStartCode), std::end(kPaddingStartCode));
        AppendU16(out, padding - kPaddingPacketHeaderSize);
        out.insert(out.end(), padding - kPaddingPacketHeaderSize, kStuffingByte);
      } else {
        // Too short for a padding packet: plain stuffing bytes after the payload.
        out.insert(out.end(), padding, kStuffingByte);
      }
    }
  }
  return static_cast<int>(packs);
}

}  // namespace quilldeck
