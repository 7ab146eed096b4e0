// A sub-picture unit, in the order of its bytes:
//   header            unit size (16 bits), offset of the first control sequence (16 bits)
//   pixel data        an empty line, the top field's rows, the bottom field's rows
//   show sequence     delay 0, next sequence, start display, colours, contrast, display area, field offsets
//   hide sequence     delay, itself as next sequence, stop display
//   pad               to an even length
// Every 16-bit field is big-endian; every offset counts from the unit's first byte.
#include "vobsub/spu_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace quilldeck {
namespace {

constexpr size_t kEndOfLine = simd::kEndOfLineBytes;
constexpr size_t kMaxRowSize = simd::kMaxRowBytes;

constexpr size_t kUnitSizeField = 0;       // header: the unit's size
constexpr size_t kControlOffsetField = 2;  // header: where the first control sequence starts
constexpr size_t kUnitHeaderSize = 4;
// The show sequence after its delay field: next offset (2), start (1), colours (3), contrast (3),
// area (7), field offsets (5), end (1).
constexpr size_t kShowSequenceTail = 22;
constexpr size_t kHideSequenceSize = 6;  // delay, next offset, stop, end
// + the forced start and the odd-length pad
constexpr size_t kControlSize = kShowSequenceTail + 1 + kHideSequenceSize + 1;

// The display area holds four 12-bit numbers.
constexpr int kMaxAreaCoordinate = 0xFFF;
// The 12-bit y fields cannot address more rows than this; any band that tall already codes to far more
// than the packer carries (at least 8 bytes a row), so coding more would only grow a unit that is refused.
constexpr int64_t kMaxCodedRows = kMaxAreaCoordinate + 1;

// One tick of the stop delay is 1024/90000 s: ms x 90 gives 90 kHz ticks, x 1/1024 the delay's unit.
constexpr double kTicksPerMs = 90.0;
constexpr double kDelayTicksPerTick = 0.0009765625;
constexpr double kDelayWrap = 65536.0;

// The unit's bytes, written front to back. Offsets and the unit size are 16-bit fields. A unit too long
// for them is far over what nine packs carry, and the packer refuses it, so cut-off values never reach a
// file.
class UnitWriter {
 public:
  explicit UnitWriter(std::vector<uint8_t>& unit) : unit_(unit) {}

  size_t Offset() const { return unit_.size(); }
  void Byte(uint8_t value) { unit_.push_back(value); }
  void Bytes(const uint8_t* from, const uint8_t* to) { unit_.insert(unit_.end(), from, to); }
  void Zeros(size_t count) { unit_.insert(unit_.end(), count, 0x00); }
  void U16(size_t value) {
    unit_.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    unit_.push_back(static_cast<uint8_t>(value & 0xFF));
  }
  void U16At(size_t at, size_t value) {
    unit_[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
    unit_[at + 1] = static_cast<uint8_t>(value & 0xFF);
  }
  // Two 12-bit numbers in three bytes, most significant bits first.
  void CoordinatePair(int first, int second) {
    Byte(static_cast<uint8_t>(first >> 4));
    Byte(static_cast<uint8_t>(((first & 0xF) << 4) | (second >> 8)));
    Byte(static_cast<uint8_t>(second & 0xFF));
  }

 private:
  std::vector<uint8_t>& unit_;
};

int AreaCoordinate(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxAreaCoordinate));
}

// The unit size and the control offset are known only at the end; their room is kept here.
void WriteHeaderRoom(UnitWriter& unit) {
  unit.Zeros(kUnitHeaderSize);
}

// The pixel data opens with an empty line: a field without rows points at it.
void WriteEmptyLine(UnitWriter& unit) {
  unit.Zeros(kEndOfLine);
}

// The band's 1st, 3rd, 5th... rows form the top field and the others the bottom field; the band starts on
// an even frame row, so that is the frame's own interlacing. Returns where each field's rows start.
template <typename CodeRowFn>
std::array<size_t, 2> WriteFields(UnitWriter& unit, int64_t band_top, int64_t rows,
                                  std::vector<uint8_t>& pixel_data, const CodeRowFn& code_row) {
  // The rows are coded into the encoder's buffer (sized for the worst case, so the writer needs no
  // checks) and copied into the unit in one piece.
  const size_t most = static_cast<size_t>(rows) * kMaxRowSize + NibbleWriter::kFlushSlack;
  if (pixel_data.size() < most) pixel_data.resize(most);
  NibbleWriter writer(pixel_data.data());

  const size_t rows_start = unit.Offset();
  std::array<size_t, 2> field_offsets = {kUnitHeaderSize, kUnitHeaderSize};
  for (int64_t field = 0; field < 2; ++field) {
    for (int64_t i = field; i < rows; i += 2) {
      if (i == field) field_offsets[static_cast<size_t>(field)] = rows_start + writer.Size();
      code_row(band_top + i, writer);
    }
  }
  unit.Bytes(pixel_data.data(), pixel_data.data() + writer.Size());
  return field_offsets;
}

// The show sequence, from its delay (0: at the time stamp) to its end code; `hide_sequence` is where the
// next one starts.
void WriteShowSequence(UnitWriter& unit, size_t hide_sequence, int64_t band_top, int64_t rows,
                       const std::array<size_t, 2>& field_offsets, bool forced, const UnitColors& colors) {
  unit.U16(0);  // delay
  unit.U16(hide_sequence);
  if (forced) unit.Byte(kCmdForcedStartDisplay);
  unit.Byte(kCmdStartDisplay);
  unit.Byte(kCmdSetColor);
  unit.Bytes(std::begin(colors.Color), std::end(colors.Color));
  unit.Byte(kCmdSetContrast);
  unit.Bytes(std::begin(colors.Contrast), std::end(colors.Contrast));
  // The area always spans the full frame width, wherever the text sits in it.
  unit.Byte(kCmdSetDisplayArea);
  unit.CoordinatePair(0, kSubPictureWidth - 1);
  unit.CoordinatePair(AreaCoordinate(band_top), AreaCoordinate(band_top + rows - 1));
  unit.Byte(kCmdSetFieldOffsets);
  unit.U16(field_offsets[0]);
  unit.U16(field_offsets[1]);
  unit.Byte(kCmdEnd);
}

// The hide sequence: the last sequence points at itself.
void WriteHideSequence(UnitWriter& unit, double duration_ms) {
  const size_t self = unit.Offset();
  unit.U16(DisplayDelay(duration_ms));
  unit.U16(self);
  unit.Byte(kCmdStopDisplay);
  unit.Byte(kCmdEnd);
}

// A unit always has an even length.
void WritePad(UnitWriter& unit) {
  if (unit.Offset() % 2 != 0) unit.Byte(kCmdEnd);
}

void FillHeader(UnitWriter& unit, size_t show_sequence) {
  unit.U16At(kUnitSizeField, unit.Offset());
  unit.U16At(kControlOffsetField, show_sequence);
}

// The unit around the band's rows; `code_row(y, writer)` codes frame row y.
template <typename CodeRowFn>
void EncodeUnit(int band_top_row, int band_height, double duration_ms, bool forced,
                std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixel_data, const CodeRowFn& code_row,
                const UnitColors& colors = kFixedUnitColors) {
  const int64_t band_top = band_top_row;
  const int64_t rows = std::min<int64_t>(std::max(band_height, 0), kMaxCodedRows);
  bytes.clear();
  bytes.reserve(kUnitHeaderSize + 2 * kEndOfLine + static_cast<size_t>(rows) * kMaxRowSize + kControlSize);

  UnitWriter unit(bytes);
  WriteHeaderRoom(unit);
  WriteEmptyLine(unit);
  const std::array<size_t, 2> field_offsets = WriteFields(unit, band_top, rows, pixel_data, code_row);
  // The show sequence's delay field (0) also closes the pixel data as one more empty line.
  const size_t show_sequence = unit.Offset();
  const size_t hide_sequence = show_sequence + kEndOfLine + (forced ? 1 : 0) + kShowSequenceTail;
  WriteShowSequence(unit, hide_sequence, band_top, rows, field_offsets, forced, colors);
  WriteHideSequence(unit, duration_ms);
  WritePad(unit);
  FillHeader(unit, show_sequence);
}

}  // namespace

void SubPictureEncoder::Encode(const TLinePicture& picture, const DrawingColors& colors, double duration_ms,
                               std::vector<uint8_t>& unit, bool forced, const UnitColors& unit_colors) {
  CheckSubPictureWidth(picture.Width);
  const PixelClassifier classify(colors);
  EncodeUnit(
      picture.BandTop, picture.BandHeight, duration_ms, forced, unit, pixel_data_,
      [&](int64_t y, NibbleWriter& writer) { CodePictureRow(picture, y, classify, writer); }, unit_colors);
}

void SubPictureEncoder::Encode(const TLineLayers& layers, const DrawingColors& colors, double duration_ms,
                               std::vector<uint8_t>& unit, bool forced) {
  CheckSubPictureWidth(layers.Width);
  const LayerRowCoder row_coder(layers, PixelClassifier(colors));
  EncodeUnit(layers.BandTop, layers.BandHeight, duration_ms, forced, unit, pixel_data_,
             [&](int64_t y, NibbleWriter& writer) { row_coder.Code(y, writer); });
}

uint16_t DisplayDelay(double duration_ms) {
  const double ticks = std::trunc(duration_ms * kTicksPerMs * kDelayTicksPerTick);
  if (!std::isfinite(ticks)) return 0;
  // The low 16 bits of the truncated count, negative counts in two's complement. fmod is exact, so this
  // also holds for counts beyond the range of a 64-bit integer.
  double low = std::fmod(ticks, kDelayWrap);
  if (low < 0) low += kDelayWrap;
  return static_cast<uint16_t>(low);
}

}  // namespace quilldeck
