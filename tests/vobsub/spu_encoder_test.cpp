/*
 * Checks the sub-picture encoder in layers: the value of one pixel, the codes of one run, one
 * coded row, then whole units with their control sequences. Small inputs are compared with bytes
 * worked out by hand. Larger ones go through Decode, which reads the unit's header, follows the
 * control sequences to the display area and field offsets, and hands each field to DecodeRow
 * through a NibbleReader. The random test compares decoded rows with PixelValueOf, so it relies on
 * the separate table of cases that pins that function.
 */
#include "vobsub/spu_encoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <optional>
#include <random>

#include "job/errors.h"
#include "support/single_unit.h"
#include "vobsub/ps_packer.h"
#include "vobsub/test_bytes.h"

namespace quilldeck {
namespace {

using test::BluePicture;
using test::FillRow;
using test::HexBytes;
using test::HexText;

constexpr Color kWhite = MakeColor(0xFF, 0xFF, 0xFF);
constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kGrey = MakeColor(0x80, 0x80, 0x80);
constexpr Color kRed = MakeColor(0xFF, 0, 0);
const DrawingColors kColors{kWhite, kBlack, kGrey};  // text, outline, antialias

// Reads a big-endian 16-bit field. The bounds-checked at() turns an offset beyond the unit into an
// exception, which fails the test instead of reading stray memory.
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>((bytes.at(at) << 8) | bytes.at(at + 1));
}

// A decoder written from the sub-picture format, independent of the encoder: it walks the control
// sequences and run-length decodes both fields, failing on anything out of place.
struct DecodedUnit {
  // The starting values of first_delay, the coordinates and the offsets differ from what the tests
  // expect, so a command missing from the unit cannot pass by default.
  uint16_t first_delay = 0xFFFF, stop_delay = 0;
  bool start_display = false, stop_display = false;
  std::vector<uint8_t> color_selection, contrast;
  int x_start = -1, x_end = -1, y_start = -1, y_end = -1;
  int top_offset = -1, bottom_offset = -1;
  std::vector<std::vector<uint8_t>> rows;  // display rows, interlaced back together
};

// Keeps its position in nibbles, since codes may start in the middle of a byte. It holds a
// reference to the bytes, so the unit must outlive the reader.
class NibbleReader {
 public:
  NibbleReader(const std::vector<uint8_t>& bytes, size_t offset) : bytes_(bytes), pos_(offset * 2) {}
  int Next() {
    const uint8_t byte = bytes_.at(pos_ / 2);
    const int nibble = pos_ % 2 == 0 ? byte >> 4 : byte & 0xF;
    ++pos_;
    return nibble;
  }
  // Moves on by one nibble only when the position is odd; an aligned reader stays where it is.
  void AlignToByte() { pos_ += pos_ % 2; }
  size_t ByteOffset() const { return pos_ / 2; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_;
};

// One row: codes until the end-of-line code, which fills to the last column with its value.
std::vector<uint8_t> DecodeRow(NibbleReader& reader, int width) {
  std::vector<uint8_t> row;
  for (;;) {
    // Leading zero nibbles tell the code's length: 1 nibble from 0x4, 2 from 0x10, 3 from 0x40, else 4.
    int v = reader.Next();
    // Each further nibble is read only while the value is too small to be complete. For 03 44 the
    // steps are 0, 0x03, 0x034 and 0x344, which gives length 0x344 >> 2 = 209 and value 0.
    if (v < 0x4) {
      v = (v << 4) | reader.Next();
      if (v < 0x10) {
        v = (v << 4) | reader.Next();
        if (v < 0x40) v = (v << 4) | reader.Next();
      }
    }
    const int length = v >> 2;
    const auto value = static_cast<uint8_t>(v & 0x3);
    // Length 0 marks the end of the line. The encoder's runs must cover exactly width - 1 columns
    // by then, leaving one for the fill. The resize forces the full width even after a mismatch,
    // so later rows can still be decoded, and the alignment is needed because each row starts on a
    // byte.
    if (length == 0) {
      EXPECT_EQ(row.size(), static_cast<size_t>(width - 1)) << "codes before the end of line";
      row.resize(static_cast<size_t>(width), value);
      reader.AlignToByte();
      return row;
    }
    row.insert(row.end(), static_cast<size_t>(length), value);
    // Checked after each run so that a row without an end-of-line code stops here instead of
    // swallowing the codes of the rows after it.
    if (row.size() > static_cast<size_t>(width)) {
      ADD_FAILURE() << "row runs past the right edge";
      return row;
    }
  }
}

// `area_holds_all_rows` is false only for bands whose display area had to be clamped, where the fields
// hold rows the area does not show.
std::optional<DecodedUnit> Decode(const std::vector<uint8_t>& unit, bool area_holds_all_rows = true) {
  DecodedUnit out;
  // The length test comes first because U16 would throw on a unit too short to hold its two header
  // fields.
  if (unit.size() < 4 || U16(unit, 0) != unit.size()) {
    ADD_FAILURE() << "unit size field does not match";
    return std::nullopt;
  }
  if (unit.size() % 2 != 0) ADD_FAILURE() << "odd unit length";
  // The second header field gives the offset of the first control sequence, which is also where
  // the pixel data ends.
  size_t sequence = U16(unit, 2);
  for (int n = 0;; ++n) {
    if (n > 2) {
      ADD_FAILURE() << "more than two control sequences";
      return std::nullopt;
    }
    const uint16_t delay = U16(unit, sequence);
    const size_t next = U16(unit, sequence + 2);
    if (n == 0) out.first_delay = delay;
    size_t at = sequence + 4;
    for (bool end = false; !end;) {
      switch (unit.at(at++)) {
        case 0x01:
          out.start_display = true;
          break;
        case 0x02:
          // The delay belongs to the whole sequence, so the stop time is the delay of whichever
          // sequence carries this command.
          out.stop_display = true, out.stop_delay = delay;
          break;
        case 0x03:
          out.color_selection = {unit.at(at), unit.at(at + 1)}, at += 2;
          break;
        case 0x04:
          out.contrast = {unit.at(at), unit.at(at + 1)}, at += 2;
          break;
        case 0x05:
          // Four 12-bit coordinates are packed into six bytes, two in each group of three. For 00
          // 02 CF 1F 41 F5 they are x 0 to 0x2CF = 719 and y 0x1F4 = 500 to 0x1F5 = 501, both ends
          // inclusive.
          out.x_start = (unit.at(at) << 4) | (unit.at(at + 1) >> 4);
          out.x_end = ((unit.at(at + 1) & 0xF) << 8) | unit.at(at + 2);
          out.y_start = (unit.at(at + 3) << 4) | (unit.at(at + 4) >> 4);
          out.y_end = ((unit.at(at + 4) & 0xF) << 8) | unit.at(at + 5);
          at += 6;
          break;
        case 0x06:
          out.top_offset = U16(unit, at), out.bottom_offset = U16(unit, at + 2), at += 4;
          break;
        case 0xFF:
          end = true;
          break;
        default:
          ADD_FAILURE() << "unknown command at " << at - 1;
          return std::nullopt;
      }
    }
    // The last sequence names its own offset as the next one. In the worked example the sequence
    // at 22 points to 46, and the one at 46 points to itself.
    if (next == sequence) break;
    sequence = next;
  }

  // Pixel data: the top field holds the area's 1st, 3rd... rows; it ends where the bottom field begins,
  // and the bottom field ends at the closing delay field (the first control sequence).
  const int height = out.y_end - out.y_start + 1;
  const int width = out.x_end - out.x_start + 1;
  std::vector<std::vector<uint8_t>> fields[2];
  const size_t starts[2] = {static_cast<size_t>(out.top_offset), static_cast<size_t>(out.bottom_offset)};
  // With a single row the bottom field is empty and its offset does not mark the end of the top
  // field, so the top field must then run up to the control sequences.
  const size_t ends[2] = {height > 1 ? starts[1] : U16(unit, 2), U16(unit, 2)};
  for (int f = 0; f < 2; ++f) {
    NibbleReader reader(unit, starts[f]);
    for (int y = f; y < height; y += 2) fields[f].push_back(DecodeRow(reader, width));
    // An empty field has no codes to measure. With a clamped area, fewer rows are decoded than the
    // fields hold, so the reader stops short of the end.
    if (area_holds_all_rows && !fields[f].empty())
      EXPECT_EQ(reader.ByteOffset(), ends[f]) << "field " << f << " length";
  }
  // Even display rows come from the top field and odd ones from the bottom field; row 3, for
  // example, is entry 1 of the bottom field.
  for (int y = 0; y < height; ++y) out.rows.push_back(fields[y % 2][static_cast<size_t>(y / 2)]);
  return out;
}

TEST(SubPictureUnit, WorkedExampleOfTwoBackgroundRows) {
  TLinePicture picture = BluePicture(576, 500, 2);
  // The unit is 0x34 = 52 bytes long and its control sequences start at 0x16 = 22. Each blue row
  // is coded as runs of 255, 255 and 209, together 719 columns, and 00 00 fills the last. The top
  // field starts at 6 and the bottom field at 14. The 00 00 just before the second bar is already
  // the delay of the first sequence.
  const auto expected = HexBytes(
      "00 34 00 16 | 00 00 03 FC 03 FC 03 44 00 00 03 FC 03 FC 03 44 00 00 00 00 | "
      "00 2E 01 03 01 23 04 FF F0 05 00 02 CF 1F 41 F5 06 00 06 00 0E FF | 00 AF 00 2E 02 FF");
  EXPECT_EQ(HexText(test::EncodeSubPicture(picture, kColors, 2000)), HexText(expected));
}

TEST(SubPictureUnit, ReusedBufferIsClearedFirst) {
  // The old content is much longer than the 52-byte result, so leftover bytes would show up in the
  // length as well as in the values.
  std::vector<uint8_t> unit(5000, 0xAB);
  test::EncodeSubPicture(BluePicture(576, 500, 2), kColors, 2000, unit);
  EXPECT_EQ(unit, test::EncodeSubPicture(BluePicture(576, 500, 2), kColors, 2000));
}

// Row codes for hand-drawn rows of a 480-row frame.
TEST(SubPictureRow, CodesOfHandDrawnRows) {
  constexpr Color kOther = MakeColor(0x12, 0x34, 0x56);  // none of the drawing colours: value 0
  struct Case {
    const char* name;
    std::vector<std::tuple<int, int, Color>> spans;  // x from, x to, colour over the blue row
    DrawingColors colors;
    const char* expected;
  } cases[] = {
      {"all background", {}, kColors, "03 FC 03 FC 03 44 00 00"},
      {"9 background, 3 text, 707 background", {{10, 12, kWhite}}, kColors, "24 D0 3F C0 3F C0 31 40 00 00"},
      // Pixel 0 differs from pixel 1: run 0 is empty and the codes start with pixel 1's run.
      {"text from pixel 1", {{1, 3, kWhite}}, kColors, "D0 3F C0 3F C0 33 80 00 00"},
      // Pixel 0 is not coded, but it starts run 0 when pixel 1 has its colour.
      {"text from pixel 0", {{0, 4, kWhite}}, kColors, "11 03 FC 03 FC 03 34 00 00"},
      {"last pixel is never read", {{719, 719, kWhite}}, kColors, "03 FC 03 FC 03 44 00 00"},
      {"pixel 718 is coded twice", {{718, 718, kWhite}}, kColors, "03 FC 03 FC 03 3C 90 00 00"},
      // Same value 0 on both sides of the change of colour: the run still breaks.
      {"two colours of value 0", {{10, 12, kOther}}, kColors, "24 C0 3F C0 3F C0 31 40 00 00"},
      {"text colour equals outline",
       {{10, 12, kBlack}},
       DrawingColors{kBlack, kBlack, kGrey},
       "24 D0 3F C0 3F C0 31 40 00 00"},
      {"drawing colour equals the key blue",
       {{10, 12, kWhite}},
       DrawingColors{kKeyBlue, kWhite, kGrey},
       "24 E0 3F C0 3F C0 31 40 00 00"},
      {"all four values",
       {{1, 4, kWhite}, {5, 20, kBlack}, {21, 84, kGrey}},
       kColors,
       "11 04 20 10 30 3F C0 3F C0 1F 40 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLinePicture picture = BluePicture(480, 100, 2);
    for (const auto& [from, to, color] : c.spans) FillRow(picture, 100, from, to, color);
    EXPECT_EQ(HexText(EncodeRow(picture, 100, c.colors)), HexText(HexBytes(c.expected)));
  }
}

TEST(SubPictureRow, RowsOutsideThePictureCodeAsBackground) {
  TLinePicture picture = BluePicture(480, 0, 2);
  // The first and last rows are painted white so that clamping an outside row number to the
  // nearest row would give text codes instead of background.
  FillRow(picture, 0, 0, 719, kWhite);
  FillRow(picture, 479, 0, 719, kWhite);
  for (int y : {-1, 480, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(HexText(EncodeRow(picture, y, kColors)), "03 FC 03 FC 03 44 00 00");
  }
}

TEST(SubPictureRow, RunCodeLengthsAndSplits) {
  struct Case {
    int length;
    uint8_t value;
    // A code is length * 4 + value, padded with leading zero nibbles to show its size: 16 pixels
    // of value 1 give 0x41, written 0 4 1. Length 0 must yield no nibbles, because a code of
    // length 0 would read as the end of the line.
    std::vector<uint8_t> nibbles;
  } cases[] = {
      {0, 1, {}},
      {1, 1, {0x5}},
      {3, 3, {0xF}},
      {4, 0, {0x1, 0x0}},
      {15, 2, {0x3, 0xE}},
      {16, 1, {0x0, 0x4, 0x1}},
      {63, 3, {0x0, 0xF, 0xF}},
      {64, 0, {0x0, 0x1, 0x0, 0x0}},
      {255, 3, {0x0, 0x3, 0xF, 0xF}},
      {256, 1, {0x0, 0x3, 0xF, 0xD, 0x5}},  // 255 + 1
      {510, 0, {0x0, 0x3, 0xF, 0xC, 0x0, 0x3, 0xF, 0xC}},
      {511, 2, {0x0, 0x3, 0xF, 0xE, 0x0, 0x3, 0xF, 0xE, 0x6}},  // 255 + 255 + 1
      {719, 0, {0x0, 0x3, 0xF, 0xC, 0x0, 0x3, 0xF, 0xC, 0x0, 0x3, 0x4, 0x4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(RunCodeNibbles(c.length, c.value), c.nibbles);
  }
}

// Key blue wins over the drawing colours, then text, outline and antialias in that order; a colour
// that matches none exactly is 0. When two drawing colours are equal, the earlier one decides the
// value.
TEST(SubPicturePixels, ValueOverrideOrder) {
  constexpr Color kA = MakeColor(1, 2, 3), kB = MakeColor(4, 5, 6), kC = MakeColor(7, 8, 9);
  struct Case {
    const char* name;
    DrawingColors colors;  // text, outline, antialias
    Color pixel;
    uint8_t value;
  } cases[] = {
      {"text", {kA, kB, kC}, kA, 1},
      {"outline", {kA, kB, kC}, kB, 2},
      {"antialias", {kA, kB, kC}, kC, 3},
      {"key blue", {kA, kB, kC}, kKeyBlue, 0},
      {"no match", {kA, kB, kC}, kRed, 0},
      {"text == outline", {kA, kA, kC}, kA, 1},
      {"outline == antialias", {kA, kB, kB}, kB, 2},
      {"all three equal", {kA, kA, kA}, kA, 1},
      {"text is pure blue", {kKeyBlue, kB, kC}, kKeyBlue, 0},
      {"antialias is pure blue", {kA, kB, kKeyBlue}, kKeyBlue, 0},
      {"near the text colour", {kA, kB, kC}, MakeColor(1, 2, 4), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelValueOf(RedOf(c.pixel), GreenOf(c.pixel), BlueOf(c.pixel), c.colors), c.value);
  }
}

// A tick lasts 1024/90 ms, about 11.378, and fractions are cut off: 2000 ms is 175.78 ticks and
// gives 175. Infinite, NaN and huge inputs need a fixed answer because converting a double that
// does not fit an integer type is undefined in C++.
TEST(SubPictureUnit, DisplayDelayTicks) {
  struct Case {
    double ms;
    uint16_t delay;
  } cases[] = {
      {2000, 175},
      {0, 0},
      {11.37, 0},
      {11.38, 1},
      {745654, 65535},
      {745655, 0},  // 65536.02 ticks: the low 16 bits
      {745667, 1},
      {-50, 0xFFFC},  // -4.39 ticks truncate to -4
      {-0.5, 0},
      {1e300, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(DisplayDelay(c.ms), c.delay);
  }
}

// Field offsets and the display area for bands of every shape, including bands the run should never
// hand over (outside the frame, empty, absurdly tall).
TEST(SubPictureUnit, BandShapes) {
  struct Case {
    const char* name;
    int band_top, band_height;
    // A blue row takes 8 bytes, so with the top field at 6 the bottom field starts at 14 after one
    // top row and at 22 after two. A field without rows gets offset 4. An empty or negative band
    // ends one line above its start, which makes the decoded height 0.
    int top_offset, bottom_offset, y_start, y_end;
    bool area_holds_all_rows = true;
  } cases[] = {
      {"two rows", 500, 2, 6, 14, 500, 501},        {"one row", 500, 1, 6, 4, 500, 500},
      {"empty band", 500, 0, 4, 4, 500, 499},       {"three rows", 0, 3, 6, 22, 0, 2},
      {"past the bottom", 574, 4, 6, 22, 574, 577}, {"above the top", -2, 2, 6, 14, 0, 0, false},
      {"negative height", 10, -5, 4, 4, 10, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto unit = test::EncodeSubPicture(BluePicture(576, c.band_top, c.band_height), kColors, 1000);
    const auto decoded = Decode(unit, c.area_holds_all_rows);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->top_offset, c.top_offset);
    EXPECT_EQ(decoded->bottom_offset, c.bottom_offset);
    EXPECT_EQ(decoded->y_start, c.y_start);
    EXPECT_EQ(decoded->y_end, c.y_end);
    EXPECT_EQ(decoded->x_start, 0);
    EXPECT_EQ(decoded->x_end, 719);
  }
}

TEST(SubPictureUnit, OddPixelDataLengthGetsATrailingPad) {
  // One row of 13 nibbles: 2 + 9 + 2 = 13 bytes of pixel data.
  TLinePicture picture = BluePicture(480, 200, 1);
  FillRow(picture, 200, 1, 3, kWhite);
  const auto unit = test::EncodeSubPicture(picture, kColors, 2000);
  // Counts the two bytes ahead of the row, its nine bytes and the two bytes of the first delay
  // field. The control sequences therefore start at 4 + 11 = 15 = d + 2.
  constexpr size_t d = 13;
  ASSERT_EQ(unit.size(), d + 33);
  EXPECT_EQ(U16(unit, 0), d + 33);
  EXPECT_EQ(U16(unit, 2), d + 2);
  // The second sequence starts at 0x27 = 39 and its six bytes end at 45, so one more FF makes the
  // length an even 46.
  EXPECT_EQ(HexText({unit.end() - 7, unit.end()}), "00 AF 00 27 02 FF FF");
}

TEST(SubPictureUnit, AbsurdBandIsBoundedAndRefusedByThePacker) {
  TLinePicture picture = BluePicture(576, 0, INT_MAX);
  const auto unit = test::EncodeSubPicture(picture, kColors, 1000);
  // The encoder itself must return in spite of the huge height, with a result still over the
  // limit, so that the packer is the one to refuse it.
  EXPECT_GT(unit.size(), kMaxUnitSize);
  std::vector<uint8_t> packs;
  EXPECT_THROW(PackSubPictureUnit(unit, 0, packs), UnitTooLargeError);
  // Now the band lies wholly above the frame, at the lowest possible row number; only the absence
  // of an exception is checked.
  picture.BandTop = INT_MIN;
  EXPECT_NO_THROW(test::EncodeSubPicture(picture, kColors, 1000));
}

// Coding a row reads up to pixel 718, which a 640-pixel row does not have, so both entry points
// must refuse the picture.
TEST(SubPictureUnit, PictureOfTheWrongWidthIsRefused) {
  TLinePicture picture;
  picture.Resize(640, 480);
  picture.BandHeight = 2;
  EXPECT_THROW(test::EncodeSubPicture(picture, kColors, 1000), InputError);
  EXPECT_THROW(EncodeRow(picture, 0, kColors), InputError);
}

// Random four-colour pictures (plus a fifth colour that maps to value 0 and random fourth bytes) must
// decode back to PixelValueOf of every coded pixel. Runs are drawn long and short so that splits of
// 255 and 510 pixels and one-pixel runs all occur.
TEST(SubPictureUnit, RandomPicturesDecodeBackToTheirPixelValues) {
  struct Case {
    uint32_t seed;
    int height, band_top, band_height, max_run;
    DrawingColors colors;
  } cases[] = {
      {1, 576, 480, 60, 4, kColors},
      {2, 576, 0, 33, 40, kColors},
      {3, 480, 100, 80, 300, kColors},
      {4, 480, 2, 1, 719, kColors},
      {5, 576, 300, 17, 2, DrawingColors{kWhite, kWhite, kGrey}},
      {6, 480, 460, 20, 600, DrawingColors{kRed, kBlack, kKeyBlue}},
      {7, 576, 570, 12, 8, kColors},  // the band runs past the bottom
  };
  constexpr Color kStray = MakeColor(9, 9, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    // The standard fixes the output of mt19937 for a given seed, so a failing seed can be replayed
    // with the same picture.
    std::mt19937 rng(c.seed);
    const Color palette[] = {kKeyBlue, c.colors.Text, c.colors.Outline, c.colors.Antialias, kStray};
    TLinePicture picture = BluePicture(c.height, c.band_top, c.band_height);
    // Walks the whole buffer as one sequence, so a run may carry on from the end of one row into
    // the next.
    for (Pixel* p = picture.Pixels.data(); p != picture.Pixels.data() + picture.Pixels.size();) {
      const Pixel color = PixelFromColor(palette[rng() % 5]) & 0x00FFFFFF;
      const auto run = static_cast<ptrdiff_t>(rng() % static_cast<uint32_t>(c.max_run) + 1);
      for (ptrdiff_t i = 0; i < run && p != picture.Pixels.data() + picture.Pixels.size(); ++i, ++p) {
        *p = color | static_cast<Pixel>(rng() << 24);  // the fourth byte carries nothing
      }
    }
    const uint16_t delay = DisplayDelay(3000);
    const auto decoded = Decode(test::EncodeSubPicture(picture, c.colors, 3000));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->start_display);
    EXPECT_TRUE(decoded->stop_display);
    EXPECT_EQ(decoded->first_delay, 0);
    EXPECT_EQ(decoded->stop_delay, delay);
    EXPECT_EQ(decoded->color_selection, (std::vector<uint8_t>{0x01, 0x23}));
    // In the sub-picture format these nibbles belong to values 3, 2, 1 and 0, so value 0 is fully
    // transparent and the drawing colours are opaque.
    EXPECT_EQ(decoded->contrast, (std::vector<uint8_t>{0xFF, 0xF0}));
    ASSERT_EQ(decoded->rows.size(), static_cast<size_t>(c.band_height));
    for (int r = 0; r < c.band_height; ++r) {
      const int y = c.band_top + r;
      const auto& row = decoded->rows[static_cast<size_t>(r)];
      ASSERT_EQ(row.size(), 720u);
      for (int x = 1; x <= 718; ++x) {
        // Rows below the frame have no pixels to read and must decode as background. In the last
        // case the band covers rows 570 to 581, of which 576 to 581 lie outside.
        const Color color = y < c.height ? ColorFromPixel(picture.Row(y)[x]) : kKeyBlue;
        // Picture pixel 0 is not coded, so the decoded row is shifted left by one: pixel x appears
        // in column x - 1.
        ASSERT_EQ(row[static_cast<size_t>(x - 1)],
                  PixelValueOf(RedOf(color), GreenOf(color), BlueOf(color), c.colors))
            << "row " << y << " pixel " << x;
      }
      ASSERT_EQ(row[718], row[717]) << "the last run is one pixel longer";
      ASSERT_EQ(row[719], 0) << "the end of line fills with value 0";
    }
  }
}

}  // namespace
}  // namespace quilldeck
