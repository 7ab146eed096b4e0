// The run-length coding of a sub-picture unit's rows: from a picture's pixels one run at a time, or from
// layer masks through the layer kernel (render/simd/kernels.h). A row codes pixels 1..718 as runs of 2-bit
// values, then one more pixel of the last run's value, the pad nibble and the end-of-line code; runs
// break on every change of colour, even between two colours of the same value. Both coders write the same
// bytes for a picture and the layers that stand for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/line_layers.h"
#include "render/line_picture.h"
#include "render/simd/kernels.h"
#include "vobsub/palette.h"

namespace quilldeck {

// 2-bit pixel values of a unit and the palette entry each shows.
enum PixelValue : uint8_t {
  kPixelBackground = 0,  // palette entry 3, transparent
  kPixelText = 1,        // entry 2
  kPixelOutline = 2,     // entry 1
  kPixelAntialias = 3,   // entry 0
};

// Exact red/green/blue equality; the text colour wins over the outline, the outline over the antialias,
// and pure blue over everything.
uint8_t PixelValueOf(uint8_t red, uint8_t green, uint8_t blue, const DrawingColors& colors);

// The code words of a run of `length` pixels of `value`, as nibbles (1 to 4 per word, a run of more than
// 255 pixels split into 255-pixel words and the rest). A run of 0 pixels codes nothing.
std::vector<uint8_t> RunCodeNibbles(int length, uint8_t value);

// The coded bytes of one picture row (719 coded pixels, pad nibble, end-of-line code).
std::vector<uint8_t> EncodeRow(const TLinePicture& picture, int y, const DrawingColors& colors);

// Pixel value of a pixel word (fourth byte ignored), with the override order of PixelValueOf resolved
// up front.
class PixelClassifier {
 public:
  static constexpr Pixel kRgbMask = 0x00FFFFFF;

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
  static constexpr Pixel kKeyBluePixel = PixelFromColor(kKeyBlue) & kRgbMask;
  Pixel text_, outline_, antialias_;
};

// Writes nibbles into a byte buffer that the caller sized, high half first. Code words gather in a
// register and go out four bytes at a time; every row ends on a byte boundary with all of its bytes
// written. The buffer needs room for simd::kMaxRowBytes bytes per row plus kFlushSlack.
class NibbleWriter {
 public:
  // The last flush may store up to this many bytes past the row's end; they are overwritten later.
  static constexpr size_t kFlushSlack = 4;

  explicit NibbleWriter(uint8_t* out) : begin_(out), out_(out) {}

  // One code word of 1..255 pixels, padded with leading zero nibbles to its length class.
  void PutCode(unsigned length, uint8_t value) {
    const uint64_t word = static_cast<uint64_t>(length << simd::kValueBits) | value;
    const unsigned bits = kCodeBits[length];
    pending_ = (pending_ << bits) | word;
    pending_bits_ += bits;
    // The top 32 pending bits are stored every time and only a full flush moves the cursor past them:
    // plain arithmetic on `full` (0 or 1) rather than a branch on the run lengths.
    const unsigned full = pending_bits_ / kFlushBits;
    pending_bits_ %= kFlushBits;
    StoreHighFirst(static_cast<uint32_t>(pending_ >> pending_bits_));
    out_ += full * (kFlushBits / 8);
  }

  // A run longer than one code word takes full 255-pixel words first and the rest last.
  void PutRun(int length, uint8_t value) {
    if (length <= 0) return;
    auto left = static_cast<unsigned>(length);
    if (left > simd::kMaxCodedRun) [[unlikely]] {
      do {
        PutCode(simd::kMaxCodedRun, value);
        left -= simd::kMaxCodedRun;
      } while (left > simd::kMaxCodedRun);
      if (left == 0) return;
    }
    PutCode(left, value);
  }

  // The pad nibble (zero) and the end-of-line code, which fills the rest of the row with value 0 and
  // leaves the next row on a byte boundary.
  void EndRow() {
    Flush();
    for (size_t i = 0; i < simd::kEndOfLineBytes; ++i) *out_++ = 0x00;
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

  // A row coded elsewhere: RowBytes() is where it goes (at a byte boundary, after EndRow or before
  // anything else was put), PutRowBytes how many bytes it took.
  uint8_t* RowBytes() const { return out_; }
  void PutRowBytes(size_t count) { out_ += count; }

  // Bytes written so far (after EndRow or Flush).
  size_t Size() const { return static_cast<size_t>(out_ - begin_); }
  // Nibbles written so far (after Flush).
  size_t NibbleCount() const { return Size() * 2 - (odd_ ? 1 : 0); }

 private:
  static constexpr unsigned kFlushBits = 32;
  static constexpr unsigned kNibbleBits = 4;
  static constexpr auto kCodeBits = [] {
    std::array<uint8_t, simd::kMaxCodedRun + 1> bits{};
    for (unsigned length = 0; length <= simd::kMaxCodedRun; ++length)
      bits[length] = static_cast<uint8_t>(simd::CodeNibbles(length) * kNibbleBits);
    return bits;
  }();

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

// Throws InputError unless a picture of `width` pixels fits a unit: every unit spans the frame's width.
void CheckSubPictureWidth(int width);

// Codes frame row y of the picture; a row outside it codes as background.
void CodePictureRow(const TLinePicture& picture, int64_t y, const PixelClassifier& classify,
                    NibbleWriter& out);

// Codes rows straight from layer masks. Each source (the background, then the layers) gets its colour
// class (sources of equal colour share one) and its value as bit planes for the layer kernel.
class LayerRowCoder {
 public:
  LayerRowCoder(const TLineLayers& layers, const PixelClassifier& classify);

  // Codes frame row y; rows outside the frame or the held rows code as background.
  void Code(int64_t y, NibbleWriter& out) const;

 private:
  static constexpr int kSources = TLineLayers::kLayers + 1;
  static_assert(TLineLayers::kWordsPerRow == simd::kRowWords);

  const TLineLayers& layers_;
  const simd::Kernels& kernels_;
  uint64_t planes_[kSources][4];  // per source: all ones where it sets that plane's bit
  uint8_t background_value_ = kPixelBackground;
};

}  // namespace quilldeck
