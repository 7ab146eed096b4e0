#include "vobsub/spu_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "job/errors.h"

namespace quilldeck {
namespace {

// Pixels are compared as whole words with the fourth byte masked off.
constexpr Pixel kRgbMask = 0x00FFFFFF;
constexpr Pixel kKeyBluePixel = PixelFromColor(kKeyBlue) & kRgbMask;

// A code word is the run length shifted past the 2-bit pixel value.
constexpr int kValueBits = 2;
constexpr int kNibbleBits = 4;
constexpr int kMaxCodedRun = 255;
// Longest run that still fits in 1, 2 and 3 nibbles; anything longer takes 4.
constexpr int kMaxRun1Nibble = 3;
constexpr int kMaxRun2Nibbles = 15;
constexpr int kMaxRun3Nibbles = 63;

// A row is never longer than one nibble per coded pixel, plus the pad nibble and the end-of-line code.
constexpr size_t kEndOfLineSize = 2;
constexpr size_t kMaxRowSize = kSubPictureWidth / 2 + kEndOfLineSize;

// Unit size and first control sequence offset.
constexpr size_t kUnitHeaderSize = 4;
// The two control sequences after the pixel data's closing delay field.
constexpr size_t kFirstControlTail = 22;  // next offset, start, colours, contrast, area, offsets, end
constexpr size_t kSecondControlSize = 6;  // delay, next offset, stop, end
constexpr size_t kControlSize = kFirstControlTail + kSecondControlSize + 1;  // + the odd-length pad

// The display area holds four 12-bit numbers.
constexpr int kMaxAreaCoordinate = 0xFFF;
// The 12-bit y fields cannot address more rows than this; any band that tall already codes to far more
// than the packer carries (at least 8 bytes a row), so coding more would only grow a unit that is refused.
constexpr int64_t kMaxCodedRows = kMaxAreaCoordinate + 1;

// One tick of the stop delay is 1024/90000 s: ms x 90 gives 90 kHz ticks, x 1/1024 the delay's unit.
constexpr double kTicksPerMs = 90.0;
constexpr double kDelayTicksPerTick = 0.0009765625;
constexpr double kDelayWrap = 65536.0;

// Pixel value of a masked pixel word, with the override order of PixelValueOf resolved up front: pure
// blue beats the text colour, the text beats the outline and the outline beats the antialias colour.
class PixelClassifier {
 public:
  explicit PixelClassifier(const DrawingColors& colors)
      : text_(PixelFromColor(colors.Text) & kRgbMask),
        outline_(PixelFromColor(colors.Outline) & kRgbMask),
        antialias_(PixelFromColor(colors.Antialias) & kRgbMask) {}

  uint8_t ValueOf(Pixel rgb) const {
    if (rgb == kKeyBluePixel) return kPixelBackground;
    if (rgb == text_) return kPixelText;
    if (rgb == outline_) return kPixelOutline;
    if (rgb == antialias_) return kPixelAntialias;
    return kPixelBackground;
  }

 private:
  Pixel text_, outline_, antialias_;
};

// Writes nibbles into a byte vector, high half first.
class NibbleWriter {
 public:
  explicit NibbleWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Put(uint8_t nibble) {
    if (high_) {
      out_.push_back(static_cast<uint8_t>(nibble << kNibbleBits));
    } else {
      out_.back() |= nibble;
    }
    high_ = !high_;
  }

  // One code word of 1..255 pixels, padded with leading zero nibbles to its length class.
  void PutCode(int length, uint8_t value) {
    const int word = (length << kValueBits) | value;
    const int nibbles = length <= kMaxRun1Nibble    ? 1
                        : length <= kMaxRun2Nibbles ? 2
                        : length <= kMaxRun3Nibbles ? 3
                                                    : 4;
    for (int i = nibbles - 1; i >= 0; --i) Put(static_cast<uint8_t>((word >> (i * kNibbleBits)) & 0xF));
  }

  // A run longer than one code word takes full 255-pixel words first and the rest last.
  void PutRun(int length, uint8_t value) {
    while (length > kMaxCodedRun) {
      PutCode(kMaxCodedRun, value);
      length -= kMaxCodedRun;
    }
    if (length > 0) PutCode(length, value);
  }

  // The pad nibble (already zero in the low half) and the end-of-line code, which fills the rest of the
  // row with value 0 and leaves the next row on a byte boundary.
  void EndRow() {
    high_ = true;
    out_.insert(out_.end(), kEndOfLineSize, 0x00);
  }

  // Nibbles written so far, counted from the vector's first byte.
  size_t NibbleCount() const { return out_.size() * 2 - (high_ ? 0 : 1); }

 private:
  std::vector<uint8_t>& out_;
  bool high_ = true;
};

void CheckWidth(const TLinePicture& picture) {
  if (picture.Width != kSubPictureWidth) {
    throw InputError("A subtitle picture is " + std::to_string(picture.Width) +
                     " pixels wide; a DVD sub-picture needs " + std::to_string(kSubPictureWidth));
  }
}

// The row's pixels, or null for a row outside the picture (or beyond its pixel store).
const Pixel* ReadableRow(const TLinePicture& picture, int64_t y) {
  if (y < 0 || y >= picture.Height) return nullptr;
  const auto end = static_cast<size_t>(y + 1) * static_cast<size_t>(picture.Width);
  return end <= picture.Pixels.size() ? picture.Row(static_cast<int>(y)) : nullptr;
}

// Codes pixels 1..718 of the row, then one more pixel of the last run's value. Pixel 0 is never coded
// and runs break on every change of colour, even between two colours of the same value.
void AppendRow(const Pixel* row, const PixelClassifier& classify, NibbleWriter& writer) {
  if (row == nullptr) {
    writer.PutRun(kSubPictureWidth - 1, kPixelBackground);
    writer.EndRow();
    return;
  }
  // Run 0 is the run of pixel 0's colour; it stays empty when pixel 1 differs.
  Pixel run_color = row[0] & kRgbMask;
  uint8_t run_value = classify.ValueOf(run_color);
  int run_length = 0;
  for (int x = 1; x <= kSubPictureWidth - 2; ++x) {
    const Pixel color = row[x] & kRgbMask;
    if (color == run_color) {
      ++run_length;
      continue;
    }
    writer.PutRun(run_length, run_value);
    run_color = color;
    run_value = classify.ValueOf(color);
    run_length = 1;
  }
  writer.PutRun(run_length + 1, run_value);
  writer.EndRow();
}

void AppendU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

// Two 12-bit numbers in three bytes, most significant bits first.
void AppendCoordinatePair(std::vector<uint8_t>& out, int first, int second) {
  out.push_back(static_cast<uint8_t>(first >> 4));
  out.push_back(static_cast<uint8_t>(((first & 0xF) << 4) | (second >> 8)));
  out.push_back(static_cast<uint8_t>(second & 0xFF));
}

int AreaCoordinate(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxAreaCoordinate));
}

}  // namespace

uint8_t PixelValueOf(uint8_t red, uint8_t green, uint8_t blue, const DrawingColors& colors) {
  return PixelClassifier(colors).ValueOf(PixelFromColor(MakeColor(red, green, blue)) & kRgbMask);
}

uint16_t DisplayDelay(double duration_ms) {
  const double ticks = std::trunc(duration_ms * kTicksPerMs * kDelayTicksPerTick);
  if (!std::isfinite(ticks)) return 0;
  // The low 16 bits of the truncated count, negative counts in two's complement. fmod is exact, so
  // this also holds for counts beyond the range of a 64-bit integer.
  double low = std::fmod(ticks, kDelayWrap);
  if (low < 0) low += kDelayWrap;
  return static_cast<uint16_t>(low);
}

std::vector<uint8_t> RunCodeNibbles(int length, uint8_t value) {
  std::vector<uint8_t> bytes;
  NibbleWriter writer(bytes);
  writer.PutRun(length, value);
  std::vector<uint8_t> nibbles;
  for (size_t i = 0; i < writer.NibbleCount(); ++i) {
    const uint8_t byte = bytes[i / 2];
    nibbles.push_back(i % 2 == 0 ? static_cast<uint8_t>(byte >> kNibbleBits)
                                 : static_cast<uint8_t>(byte & 0xF));
  }
  return nibbles;
}

std::vector<uint8_t> EncodeRow(const TLinePicture& picture, int y, const DrawingColors& colors) {
  CheckWidth(picture);
  std::vector<uint8_t> bytes;
  NibbleWriter writer(bytes);
  AppendRow(ReadableRow(picture, y), PixelClassifier(colors), writer);
  return bytes;
}

void EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors, double duration_ms,
                      std::vector<uint8_t>& unit) {
  CheckWidth(picture);
  const PixelClassifier classify(colors);
  const int64_t band_top = picture.BandTop;
  const int64_t rows = std::min<int64_t>(std::max(picture.BandHeight, 0), kMaxCodedRows);

  unit.clear();
  unit.reserve(kUnitHeaderSize + 2 * kEndOfLineSize + static_cast<size_t>(rows) * kMaxRowSize + kControlSize);
  unit.resize(kUnitHeaderSize);  // unit size and control offset, filled in at the end

  // The pixel data opens with an empty line; a field without rows points at it.
  unit.insert(unit.end(), kEndOfLineSize, 0x00);
  size_t field_offsets[2] = {kUnitHeaderSize, kUnitHeaderSize};
  NibbleWriter writer(unit);
  // The band's 1st, 3rd, 5th... rows form the top field and the others the bottom field; the band starts
  // on an even frame row, so that is the frame's own interlacing.
  for (int64_t field = 0; field < 2; ++field) {
    for (int64_t i = field; i < rows; i += 2) {
      if (i == field) field_offsets[field] = unit.size();
      AppendRow(ReadableRow(picture, band_top + i), classify, writer);
    }
  }
  // Closes the pixel data and doubles as the delay (0) of the first control sequence.
  unit.insert(unit.end(), kEndOfLineSize, 0x00);

  // Offsets and the unit size are 16-bit fields. A unit too long for them is far over what nine packs
  // carry, and the packer refuses it, so the cut-off values never reach a file.
  const size_t first_control = unit.size() - kEndOfLineSize;
  const size_t second_control = unit.size() + kFirstControlTail;
  AppendU16(unit, static_cast<uint32_t>(second_control));
  unit.push_back(kCmdStartDisplay);
  unit.push_back(kCmdSetColor);
  unit.insert(unit.end(), std::begin(kColorSelection), std::end(kColorSelection));
  unit.push_back(kCmdSetContrast);
  unit.insert(unit.end(), std::begin(kContrastSelection), std::end(kContrastSelection));
  // The area always spans the full frame width, wherever the text sits in it.
  unit.push_back(kCmdSetDisplayArea);
  AppendCoordinatePair(unit, 0, kSubPictureWidth - 1);
  AppendCoordinatePair(unit, AreaCoordinate(band_top), AreaCoordinate(band_top + rows - 1));
  unit.push_back(kCmdSetFieldOffsets);
  AppendU16(unit, static_cast<uint32_t>(field_offsets[0]));
  AppendU16(unit, static_cast<uint32_t>(field_offsets[1]));
  unit.push_back(kCmdEnd);

  // The last control sequence points at itself.
  AppendU16(unit, DisplayDelay(duration_ms));
  AppendU16(unit, static_cast<uint32_t>(second_control));
  unit.push_back(kCmdStopDisplay);
  unit.push_back(kCmdEnd);
  // A unit always has an even length.
  if (unit.size() % 2 != 0) unit.push_back(kCmdEnd);

  PutU16(unit, 0, static_cast<uint32_t>(unit.size()));
  PutU16(unit, 2, static_cast<uint32_t>(first_control));
}

std::vector<uint8_t> EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors,
                                      double duration_ms) {
  std::vector<uint8_t> unit;
  EncodeSubPicture(picture, colors, duration_ms, unit);
  return unit;
}

}  // namespace quilldeck
