/*
 * Checks how a subtitle unit is cut into program stream packs of 2048 bytes. One small unit is
 * compared byte for byte; units of sizes around the pack boundaries are then taken apart again to
 * check headers, lengths, filling and the joined payload. The remaining tests cover the size limit
 * and the time stamp, which only the first pack of a unit carries.
 */
#include "vobsub/ps_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "vobsub/test_bytes.h"

namespace quilldeck {
namespace {

using test::HexBytes;
using test::HexText;

const std::vector<uint8_t> kPackHeader = HexBytes("00 00 01 BA 44 02 C4 82 04 A9 01 89 C3 F8");

// The worked unit of two background rows, shown at 1000 ms.
const std::vector<uint8_t> kWorkedUnit = HexBytes(
    "00 34 00 16 00 00 03 FC 03 FC 03 44 00 00 03 FC 03 FC 03 44 00 00 00 00 "
    "00 2E 01 03 01 23 04 FF F0 05 00 02 CF 1F 41 F5 06 00 06 00 0E FF 00 AF 00 2E 02 FF");

// A unit of L bytes whose content shows where every byte went.
std::vector<uint8_t> CountingUnit(size_t size) {
  std::vector<uint8_t> unit(size);
  // i * 7 alone would repeat after 256 bytes; i / 256 moves each further block up by one (unit[0]
  // is 0, unit[256] is 1), so a lost or doubled block shows.
  for (size_t i = 0; i < size; ++i) unit[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return unit;
}

// Reads a big-endian length, 00 3D giving 61; at() throws on a short pack instead of reading past
// its end.
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>((bytes.at(at) << 8) | bytes.at(at + 1));
}

TEST(ProgramStreamPack, WorkedExampleAtOneSecond) {
  std::vector<uint8_t> out;
  ASSERT_EQ(PackSubPictureUnit(kWorkedUnit, 1000, out), 1);
  ASSERT_EQ(out.size(), kPackSize);
  std::vector<uint8_t> expected = kPackHeader;
  // The length 00 3D is 61: three flag bytes, five of time stamp, the 0x20 byte and the 52 of the
  // unit. With 14 + 15 + 52 bytes used, a 6-byte padding header and 1961 bytes of 0xFF fill the
  // pack to 2048.
  const auto pes = HexBytes("00 00 01 BD 00 3D 81 80 05 21 00 05 BF 21 20");
  expected.insert(expected.end(), pes.begin(), pes.end());
  expected.insert(expected.end(), kWorkedUnit.begin(), kWorkedUnit.end());
  const auto padding = HexBytes("00 00 01 BE 07 A9");
  expected.insert(expected.end(), padding.begin(), padding.end());
  expected.insert(expected.end(), 1961, 0xFF);
  EXPECT_EQ(HexText(out), HexText(expected));
}

// How units of each size around the pack boundaries are split, read back pack by pack.
TEST(ProgramStreamPack, SplitsAtThePackBoundaries) {
  // The first pack has room for 2048 - 29 = 2019 payload bytes, later ones for 2048 - 24 = 2024,
  // so nine hold 2019 + 8 * 2024 = 18211. A rest of six bytes or more takes a padding packet,
  // possibly of length 0 (2013); one to five bytes cannot hold its header and become bare 0xFF
  // (2014 leaves 5).
  struct Case {
    size_t size;
    std::vector<size_t> payloads;
    std::vector<uint16_t> pes_lengths;
    int padding_packet_length;  // -1: no padding packet
    size_t stuffing;            // 0xFF bytes without a packet header
  } cases[] = {
      {36, {36}, {45}, 1977, 0},
      {2013, {2013}, {2022}, 0, 0},
      {2014, {2014}, {2023}, -1, 5},
      {2019, {2019}, {2028}, -1, 0},
      {2020, {2019, 1}, {2028, 5}, 2017, 0},
      {4037, {2019, 2018}, {2028, 2022}, 0, 0},
      {4043, {2019, 2024}, {2028, 2028}, -1, 0},
      {4044, {2019, 2024, 1}, {2028, 2028, 5}, 2017, 0},
      {18211,
       {2019, 2024, 2024, 2024, 2024, 2024, 2024, 2024, 2024},
       {2028, 2028, 2028, 2028, 2028, 2028, 2028, 2028, 2028},
       -1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto unit = CountingUnit(c.size);
    std::vector<uint8_t> out = {0x55};  // packs are appended after what is there
    const int packs = PackSubPictureUnit(unit, 500, out);
    ASSERT_EQ(packs, static_cast<int>(c.payloads.size()));
    ASSERT_EQ(out.size(), 1 + packs * kPackSize);
    std::vector<uint8_t> carried;
    for (int k = 0; k < packs; ++k) {
      SCOPED_TRACE(k);
      const std::vector<uint8_t> pack(out.begin() + 1 + k * kPackSize, out.begin() + 1 + (k + 1) * kPackSize);
      EXPECT_EQ(std::vector<uint8_t>(pack.begin(), pack.begin() + 14), kPackHeader);
      EXPECT_EQ(HexText({pack.begin() + 14, pack.begin() + 18}), "00 00 01 BD");
      EXPECT_EQ(U16(pack, 18), c.pes_lengths[k]);
      const std::string flags = HexText({pack.begin() + 20, pack.begin() + 23});
      size_t payload_at = 0;
      if (k == 0) {
        EXPECT_EQ(flags, "81 80 05");
        EXPECT_EQ(HexText({pack.begin() + 23, pack.begin() + 28}), "21 00 03 5F 91");  // 45000
        payload_at = 29;
      } else {
        EXPECT_EQ(flags, "81 00 00");
        payload_at = 24;
      }
      EXPECT_EQ(pack[payload_at - 1], 0x20);
      // The PES length counts everything after its field up to the end of the payload.
      EXPECT_EQ(payload_at + c.payloads[k], 20u + c.pes_lengths[k]);
      carried.insert(carried.end(), pack.begin() + static_cast<ptrdiff_t>(payload_at),
                     pack.begin() + static_cast<ptrdiff_t>(payload_at + c.payloads[k]));
      // Packs before the last are filled to the end by their payload, so filling is looked for in
      // the last one alone.
      if (k + 1 < packs) continue;
      const std::vector<uint8_t> tail(pack.begin() + static_cast<ptrdiff_t>(payload_at + c.payloads[k]),
                                      pack.end());
      if (c.padding_packet_length >= 0) {
        ASSERT_EQ(tail.size(), 6u + c.padding_packet_length);
        EXPECT_EQ(HexText({tail.begin(), tail.begin() + 4}), "00 00 01 BE");
        EXPECT_EQ(U16(tail, 4), c.padding_packet_length);
        EXPECT_EQ(std::count(tail.begin() + 6, tail.end(), 0xFF), c.padding_packet_length);
      } else {
        EXPECT_EQ(tail, std::vector<uint8_t>(c.stuffing, 0xFF));
      }
    }
    EXPECT_EQ(carried, unit);
    EXPECT_EQ(out[0], 0x55);
  }
}

TEST(ProgramStreamPack, UnitBeyondNinePacksIsRefusedAndNothingWritten) {
  // The existing content must survive the refusal, which shows that no part of the unit was
  // appended before the error.
  std::vector<uint8_t> out(kPackSize, 0x11);
  try {
    PackSubPictureUnit(CountingUnit(18212), 0, out);
    FAIL() << "no error";
  } catch (const UnitTooLargeError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("18212"), std::string::npos) << text;
    EXPECT_NE(text.find("18211"), std::string::npos) << text;
  }
  EXPECT_EQ(out, std::vector<uint8_t>(kPackSize, 0x11));
}

// Time stamps count 90 ticks per millisecond, cut to whole ticks and kept in 32 bits: 47721859 ms
// gives 4294967310, which wraps to 14. NaN and infinity have no tick count and give 0.
TEST(ProgramStreamPack, PresentationTimeStamps) {
  struct Case {
    double ms;
    uint32_t pts;
    const char* bytes;
  } cases[] = {
      {0, 0, "21 00 01 00 01"},
      {1000, 90000, "21 00 05 BF 21"},
      {1000.99, 90089, "21 00 05 BF D3"},
      {47721858, 4294967220u, "27 FF FF FF 69"},  // bits 31 and 30 set
      {47721859, 14, "21 00 01 00 1D"},           // wrapped around
      {-1, 4294967206u, "27 FF FF FF 4D"},        // -90 in 32 bits
      {std::numeric_limits<double>::quiet_NaN(), 0, "21 00 01 00 01"},
      {std::numeric_limits<double>::infinity(), 0, "21 00 01 00 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(PtsOfMs(c.ms), c.pts);
    std::vector<uint8_t> out;
    PackSubPictureUnit(kWorkedUnit, c.ms, out);
    // The stamp follows the 14-byte pack header and nine PES header bytes. It is split into 3, 15
    // and 15 bits, each part followed by a 1 bit: 90000 is 2 * 32768 + 24464, so the last four
    // bytes are 00 05 and BF 21.
    EXPECT_EQ(HexText({out.begin() + 23, out.begin() + 28}), c.bytes);
  }
}

}  // namespace
}  // namespace quilldeck
