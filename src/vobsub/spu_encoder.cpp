#include "vobsub/spu_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "job/errors.h"
#include "vobsub/run_coder_vector.h"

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

// Bits of the code word of a run of 0..255 pixels: 1 nibble up to kMaxRun1Nibble pixels, 2 up to
// kMaxRun2Nibbles, 3 up to kMaxRun3Nibbles, else 4.
constexpr std::array<uint8_t, kMaxCodedRun + 1> kCodeBits = [] {
  std::array<uint8_t, kMaxCodedRun + 1> bits{};
  for (int length = 0; length <= kMaxCodedRun; ++length) {
    const int nibbles = length <= kMaxRun1Nibble    ? 1
                        : length <= kMaxRun2Nibbles ? 2
                        : length <= kMaxRun3Nibbles ? 3
                                                    : 4;
    bits[static_cast<size_t>(length)] = static_cast<uint8_t>(nibbles * kNibbleBits);
  }
  return bits;
}();

// The code word of a run of 0..255 pixels, indexed by length x 4 + value, as one nibble per byte in the
// order they are written (bits 0-31, byte 0 first) and its nibble count in bits 32-39.
constexpr size_t kSpreadCodeCount = (kMaxCodedRun + 1) * 4;
constexpr std::array<uint64_t, kSpreadCodeCount> kSpreadCodes = [] {
  std::array<uint64_t, kSpreadCodeCount> codes{};
  for (unsigned length = 0; length <= kMaxCodedRun; ++length) {
    const unsigned nibbles = kCodeBits[length] / kNibbleBits;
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

// Writes nibbles into a byte buffer that the caller sized, high half first. Code words gather in a
// register and go out four bytes at a time; every row ends on a byte boundary with all of its bytes
// written. The buffer needs room for kMaxRowSize bytes per row plus kFlushSlack.
class NibbleWriter {
 public:
  // The last flush may store up to this many bytes past the row's end; they are overwritten later.
  static constexpr size_t kFlushSlack = 4;

  explicit NibbleWriter(uint8_t* out) : begin_(out), out_(out) {}

  // One code word of 1..255 pixels, padded with leading zero nibbles to its length class.
  void PutCode(unsigned length, uint8_t value) {
    const uint64_t word = static_cast<uint64_t>(length << kValueBits) | value;
    const unsigned bits = kCodeBits[length];
    pending_ = (pending_ << bits) | word;
    pending_bits_ += bits;
    // Whether a flush is due follows the run lengths, which a branch predictor cannot guess: the top
    // 32 pending bits are stored every time, and only a full flush moves the cursor past them.
    // Plain arithmetic on `full` (0 or 1; fewer than 2 x kFlushBits bits are ever pending) keeps the
    // compiler from turning this back into a branch.
    const unsigned full = pending_bits_ / kFlushBits;
    pending_bits_ %= kFlushBits;
    StoreHighFirst(static_cast<uint32_t>(pending_ >> pending_bits_));
    out_ += full * (kFlushBits / 8);
  }

  // A run longer than one code word takes full 255-pixel words first and the rest last.
  void PutRun(int length, uint8_t value) {
    if (length > 0) PutNonEmptyRun(static_cast<unsigned>(length), value);
  }
  void PutNonEmptyRun(unsigned length, uint8_t value) {
    if (length > kMaxCodedRun) [[unlikely]] {
      do {
        PutCode(kMaxCodedRun, value);
        length -= kMaxCodedRun;
      } while (length > kMaxCodedRun);
      if (length == 0) return;
    }
    PutCode(length, value);
  }

  // The pad nibble (zero) and the end-of-line code, which fills the rest of the row with value 0 and
  // leaves the next row on a byte boundary.
  void EndRow() {
    Flush();
    for (size_t i = 0; i < kEndOfLineSize; ++i) *out_++ = 0x00;
  }

  // Writes what is pending; a last half byte goes out as the high half of a byte (low half zero).
  void Flush() {
    if (pending_bits_ % 8 != 0) {
      pending_ <<= kNibbleBits;
      pending_bits_ += kNibbleBits;
      odd_ = true;
    }
    if (pending_bits_ > 0) {
      StoreHighFirst(static_cast<uint32_t>(pending_ << (kFlushBits - pending_bits_)));
      out_ += pending_bits_ / 8;
    }
    pending_ = 0;
    pending_bits_ = 0;
  }

  // Appends whole bytes made of `count` nibbles, one per byte of `nibbles` (an even count), at a byte
  // boundary: after EndRow, or before anything else was put.
  void PutNibbleBytes(const uint8_t* nibbles, size_t count) {
    for (size_t i = 0; i < count; i += 2) {
      *out_++ = static_cast<uint8_t>(nibbles[i] << kNibbleBits | nibbles[i + 1]);
    }
  }

  // A row coded elsewhere: RowBytes() is where it goes (at a byte boundary, after EndRow or before
  // anything else was put; room for kMaxRowSize bytes), PutRowBytes how many bytes it took.
  uint8_t* RowBytes() const { return out_; }
  void PutRowBytes(size_t count) { out_ += count; }

  // Bytes written so far (after EndRow or Flush).
  size_t Size() const { return static_cast<size_t>(out_ - begin_); }
  // Nibbles written so far (after Flush).
  size_t NibbleCount() const { return Size() * 2 - (odd_ ? 1 : 0); }

 private:
  static constexpr unsigned kFlushBits = 32;

  void StoreHighFirst(uint32_t bits) {
    out_[0] = static_cast<uint8_t>(bits >> 24);
    out_[1] = static_cast<uint8_t>(bits >> 16);
    out_[2] = static_cast<uint8_t>(bits >> 8);
    out_[3] = static_cast<uint8_t>(bits);
  }

  uint8_t* begin_;
  uint8_t* out_;
  uint64_t pending_ = 0;  // the low pending_bits_ bits are written next, highest first
  unsigned pending_bits_ = 0;
  bool odd_ = false;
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
void AppendRowTo(const Pixel* row, const PixelClassifier& classify, NibbleWriter& writer) {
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

// The writer's state is copied into a local so that it stays in registers while bytes are stored.
void AppendRow(const Pixel* row, const PixelClassifier& classify, NibbleWriter& out) {
  NibbleWriter writer = out;
  AppendRowTo(row, classify, writer);
  out = writer;
}

// Codes band rows straight from layer masks, exactly as AppendRow codes the pixels the layers stand
// for: a run breaks wherever the pixel colour changes, so layers of equal colour count as one. Each
// column's colour class (sources of equal colour share one) and its value are kept as two bit planes
// each, so that a word of 64 columns yields its run starts and their values with a few word operations.
class LayerRowCoder {
 public:
  LayerRowCoder(const TLineLayers& layers, const PixelClassifier& classify, bool vector)
      : layers_(layers), vector_(vector) {
    Pixel colors[kSources];
    colors[kSourceBackground] = layers.Background & kRgbMask;
    for (int l = 0; l < TLineLayers::kLayers; ++l) colors[l + 1] = layers.Colors[l] & kRgbMask;
    for (int s = 0; s < kSources; ++s) {
      int color_class = s;
      for (int r = 0; r < s; ++r) {
        if (colors[r] == colors[s]) {
          color_class = r;
          break;
        }
      }
      const uint8_t value = classify.ValueOf(colors[s]);
      if (s == kSourceBackground) background_value_ = value;
      const int bits[4] = {color_class & 1, color_class & 2, value & 1, value & 2};
      for (int p = 0; p < 4; ++p) planes_[s][p] = AllIf(bits[p]);
    }
  }

  void Append(int64_t y, NibbleWriter& out) const {
    // A local copy of the writer: its state stays in registers, since the bytes it stores cannot alias
    // an object whose address never leaves this function.
    NibbleWriter writer = out;
    AppendTo(y, writer);
    out = writer;
  }

 private:
  void AppendTo(int64_t y, NibbleWriter& writer) const {
    if (y < 0 || y >= layers_.Height) {
      writer.PutRun(kSubPictureWidth - 1, kPixelBackground);
      writer.EndRow();
      return;
    }
    const uint64_t* text = layers_.Row(static_cast<int>(y), TLineLayers::kText);
    if (text == nullptr) {
      writer.PutRun(kSubPictureWidth - 1, background_value_);
      writer.EndRow();
      return;
    }
    const uint64_t* antialias = layers_.Row(static_cast<int>(y), TLineLayers::kAntialias);
    const uint64_t* outline = layers_.Row(static_cast<int>(y), TLineLayers::kOutline);
    if (vector_) {
      writer.PutRowBytes(detail::CodeLayerRowVector(text, antialias, outline, planes_, writer.RowBytes()));
      return;
    }

    // First the whole row's run starts and value planes, then the runs: split so that the loop writing
    // the runs keeps all of its state in registers.
    uint64_t starts[kWords];
    uint64_t value_low[kWords];
    uint64_t value_high[kWords];
    uint64_t class_carry[2] = {0, 0};
    for (int k = 0; k < kWords; ++k) {
      const uint64_t t = text[k], a = antialias[k], o = outline[k];
      if ((t | a | o) == 0) {
        // All background, the first colour class: a run starts on the word's first column only if the
        // column before it was of another class.
        starts[k] = class_carry[0] | class_carry[1];
        class_carry[0] = class_carry[1] = 0;
        value_low[k] = planes_[kSourceBackground][2];
        value_high[k] = planes_[kSourceBackground][3];
        continue;
      }
      const uint64_t sources[kSources] = {~(t | a | o), t, a, o};
      uint64_t plane[4] = {0, 0, 0, 0};  // class bit 0, class bit 1, value bit 0, value bit 1
      for (int s = 0; s < kSources; ++s) {
        for (int p = 0; p < 4; ++p) plane[p] |= sources[s] & planes_[s][p];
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
    // Pixel 0 is never coded: its colour only opens the first run, at column 1. A run starting at
    // column 1 leaves that first run empty, and pixel 1's value opens the row instead. Pixel 719 is
    // coded by the last run's extra pixel, so no run starts after column 718.
    constexpr int kLastCoded = kSubPictureWidth - 2;
    uint8_t value = value_at((starts[0] & 2) != 0 ? 1 : 0);
    starts[0] &= ~uint64_t{3};
    starts[kLastCoded / 64] &= (uint64_t{2} << (kLastCoded % 64)) - 1;
    // The row's code words go out one nibble per byte, and the nibbles are packed in pairs at the end.
    uint8_t nibbles[kRowNibbles];
    const size_t coded = CodeRowRuns(starts, value_low, value_high, value, nibbles);
    uint8_t* at = nibbles + coded;
    // The pad nibble that ends the row on a byte, then the end-of-line code: zero nibbles.
    std::memset(at, 0, kRowEndNibbles + 1);
    writer.PutNibbleBytes(nibbles, (coded + 1) / 2 * 2 + kRowEndNibbles);
  }

  // The code words of the row's runs, one nibble per byte; returns their count. Four bytes are stored
  // whatever a word's length, so that a run costs a table look-up and a store.
  static size_t CodeRowRuns(const uint64_t* starts, const uint64_t* value_low, const uint64_t* value_high,
                            uint8_t value, uint8_t* nibbles) {
    uint8_t* at = nibbles;
    unsigned start = 1;
    for (int k = 0; k < kWords; ++k) {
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
    at = PutSpreadRun(at, kSubPictureWidth - start, value);
    return static_cast<size_t>(at - nibbles);
  }

  // Stores the code words of a run of 1 or more pixels at `at`, a nibble per byte; returns the end.
  static uint8_t* PutSpreadRun(uint8_t* at, unsigned length, unsigned value) {
    if (length > kMaxCodedRun) [[unlikely]] {
      do {
        at = PutSpreadCode(at, kMaxCodedRun, value);
        length -= kMaxCodedRun;
      } while (length > kMaxCodedRun);
      if (length == 0) return at;
    }
    return PutSpreadCode(at, length, value);
  }
  static uint8_t* PutSpreadCode(uint8_t* at, unsigned length, unsigned value) {
    const uint64_t code = kSpreadCodes[length * 4 + value];
    auto word = static_cast<uint32_t>(code);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    std::memcpy(at, &word, sizeof word);
    return at + (code >> 32);
  }

  static constexpr int kSourceBackground = 0;
  static constexpr int kSources = TLineLayers::kLayers + 1;  // the background, then the layers
  static constexpr int kWords = TLineLayers::kWordsPerRow;
  static constexpr size_t kRowEndNibbles = 2 * kEndOfLineSize;
  // A row's nibbles never outnumber twice its largest size; the last store and the row's end may
  // write up to 8 bytes past them.
  static constexpr size_t kRowNibbles = 2 * kMaxRowSize + 8;
  static_assert(kWords == detail::kRunCoderWords);
  static_assert(kWords * 64 >= kSubPictureWidth && (kWords - 1) * 64 < kSubPictureWidth - 1);

  static uint64_t AllIf(int bit) { return bit != 0 ? ~uint64_t{0} : 0; }

  const TLineLayers& layers_;
  bool vector_ = false;
  uint64_t planes_[kSources][4];  // per source: all ones where it sets that plane's bit
  uint8_t background_value_ = kPixelBackground;
};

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

// The unit around the band's rows; `append_row(y, writer)` codes frame row y.
template <typename AppendRowFn>
void EncodeUnit(int band_top_row, int band_height, double duration_ms, std::vector<uint8_t>& unit,
                const AppendRowFn& append_row) {
  const int64_t band_top = band_top_row;
  const int64_t rows = std::min<int64_t>(std::max(band_height, 0), kMaxCodedRows);

  // The rows are coded into a buffer kept per thread (sized for the worst case, so the writer needs no
  // checks) and copied into the unit in one piece.
  thread_local std::vector<uint8_t> pixel_data;
  const size_t most = static_cast<size_t>(rows) * kMaxRowSize + NibbleWriter::kFlushSlack;
  if (pixel_data.size() < most) pixel_data.resize(most);
  NibbleWriter writer(pixel_data.data());

  unit.clear();
  unit.reserve(kUnitHeaderSize + 2 * kEndOfLineSize + static_cast<size_t>(rows) * kMaxRowSize + kControlSize);
  unit.resize(kUnitHeaderSize);  // unit size and control offset, filled in at the end

  // The pixel data opens with an empty line; a field without rows points at it.
  unit.insert(unit.end(), kEndOfLineSize, 0x00);
  const size_t rows_start = unit.size();
  size_t field_offsets[2] = {kUnitHeaderSize, kUnitHeaderSize};
  // The band's 1st, 3rd, 5th... rows form the top field and the others the bottom field; the band starts
  // on an even frame row, so that is the frame's own interlacing.
  for (int64_t field = 0; field < 2; ++field) {
    for (int64_t i = field; i < rows; i += 2) {
      if (i == field) field_offsets[field] = rows_start + writer.Size();
      append_row(band_top + i, writer);
    }
  }
  unit.insert(unit.end(), pixel_data.data(), pixel_data.data() + writer.Size());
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

}  // namespace

void EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors, double duration_ms,
                      std::vector<uint8_t>& unit) {
  CheckWidth(picture);
  const PixelClassifier classify(colors);
  EncodeUnit(picture.BandTop, picture.BandHeight, duration_ms, unit,
             [&](int64_t y, NibbleWriter& writer) { AppendRow(ReadableRow(picture, y), classify, writer); });
}

void EncodeSubPicture(const TLineLayers& layers, const DrawingColors& colors, double duration_ms,
                      std::vector<uint8_t>& unit, SimdPath path) {
  if (layers.Width != kSubPictureWidth) {
    throw InputError("A subtitle picture is " + std::to_string(layers.Width) +
                     " pixels wide; a DVD sub-picture needs " + std::to_string(kSubPictureWidth));
  }
  const LayerRowCoder row_coder(layers, PixelClassifier(colors), UsesVectorPath(path));
  EncodeUnit(layers.BandTop, layers.BandHeight, duration_ms, unit,
             [&](int64_t y, NibbleWriter& writer) { row_coder.Append(y, writer); });
}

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
  // 4 nibbles per 255 pixels, rounded up to whole flushes.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(length, 0)) / kMaxCodedRun * 2 + 8 +
                             NibbleWriter::kFlushSlack);
  NibbleWriter writer(bytes.data());
  writer.PutRun(length, value);
  writer.Flush();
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
  std::vector<uint8_t> bytes(kMaxRowSize + NibbleWriter::kFlushSlack);
  NibbleWriter writer(bytes.data());
  AppendRow(ReadableRow(picture, y), PixelClassifier(colors), writer);
  bytes.resize(writer.Size());
  return bytes;
}

std::vector<uint8_t> EncodeSubPicture(const TLinePicture& picture, const DrawingColors& colors,
                                      double duration_ms) {
  std::vector<uint8_t> unit;
  EncodeSubPicture(picture, colors, duration_ms, unit);
  return unit;
}

}  // namespace quilldeck
