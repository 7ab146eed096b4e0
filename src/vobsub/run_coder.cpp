/*
 * Turns subtitle rows into run-length code words by two routes. The picture route walks a row's
 * pixels and classifies a colour only where it changes; the layer route works out colour classes
 * and values once, in its constructor, then hands each row's masks to a kernel. Both append
 * through the caller's NibbleWriter, whose cursor carries from row to row, so rows must be coded
 * in storage order.
 */
#include "vobsub/run_coder.h"

#include <algorithm>
#include <string>

#include "job/errors.h"

namespace quilldeck {
namespace {

constexpr int kRowPixels = simd::kRowPixels;
constexpr int kSourceBackground = 0;

// Codes pixels 1..718 of the row, then one more pixel of the last run's value. Pixel 0 is never coded.
void AppendPictureRow(const Pixel* row, const PixelClassifier& classify, NibbleWriter& writer) {
  if (row == nullptr) {
    writer.PutRun(kRowPixels - 1, kPixelBackground);
    writer.EndRow();
    return;
  }
  // Run 0 is the run of pixel 0's colour; it stays empty when pixel 1 differs.
  Pixel run_color = row[0] & PixelClassifier::kRgbMask;
  uint8_t run_value = classify.ValueOf(run_color);
  int run_length = 0;
  for (int x = 1; x <= kRowPixels - 2; ++x) {
    const Pixel color = row[x] & PixelClassifier::kRgbMask;
    if (color == run_color) {
      ++run_length;
      continue;
    }
    writer.PutRun(run_length, run_value);
    run_color = color;
    run_value = classify.ValueOf(color);
    run_length = 1;
  }
  // The loop covers 718 pixels and the extra one makes 719: a solid row gives 718 + 1, and a
  // colour first seen at pixel 718 becomes a run of 2.
  writer.PutRun(run_length + 1, run_value);
  writer.EndRow();
}

uint64_t AllIf(int bit) {
  return bit != 0 ? ~uint64_t{0} : 0;
}

// The row's pixels, or null for a row outside the picture (or beyond its pixel store).
const Pixel* ReadableRow(const TLinePicture& picture, int64_t y) {
  if (y < 0 || y >= picture.Height) return nullptr;
  // Row y needs (y + 1) x Width stored pixels; with a shorter store the row codes as background
  // instead of being read past the end.
  const auto end = static_cast<size_t>(y + 1) * static_cast<size_t>(picture.Width);
  return end <= picture.Pixels.size() ? picture.Row(static_cast<int>(y)) : nullptr;
}

}  // namespace

void CheckSubPictureWidth(int width) {
  if (width != kRowPixels) {
    throw InputError("A subtitle picture is " + std::to_string(width) +
                     " pixels wide; a DVD sub-picture needs " + std::to_string(kRowPixels));
  }
}

void CodePictureRow(const TLinePicture& picture, int64_t y, const PixelClassifier& classify,
                    NibbleWriter& out) {
  // A local copy of the writer: its state stays in registers, since the bytes it stores cannot alias an
  // object whose address never leaves this function.
  NibbleWriter writer = out;
  AppendPictureRow(ReadableRow(picture, y), classify, writer);
  out = writer;
}

LayerRowCoder::LayerRowCoder(const TLineLayers& layers, const PixelClassifier& classify)
    : layers_(layers), kernels_(simd::ActiveKernels()) {
  Pixel colors[kSources];
  colors[kSourceBackground] = layers.Background & PixelClassifier::kRgbMask;
  for (int l = 0; l < TLineLayers::kLayers; ++l) colors[l + 1] = layers.Colors[l] & PixelClassifier::kRgbMask;
  for (int s = 0; s < kSources; ++s) {
    // A source takes the index of the first source with its colour: if sources 1 and 3 match, both
    // get class 1 and no run breaks between them. Different colours keep different classes even
    // when they share a value.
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

void LayerRowCoder::Code(int64_t y, NibbleWriter& out) const {
  if (y < 0 || y >= layers_.Height) {
    out.PutRun(kRowPixels - 1, kPixelBackground);
    out.EndRow();
    return;
  }
  const uint64_t* text = layers_.Row(static_cast<int>(y), TLineLayers::kText);
  if (text == nullptr) {
    // Uses the background colour's own value rather than plain 0, since that colour may equal a
    // drawing colour; the picture route classifies it the same way.
    out.PutRun(kRowPixels - 1, background_value_);
    out.EndRow();
    return;
  }
  const uint64_t* antialias = layers_.Row(static_cast<int>(y), TLineLayers::kAntialias);
  const uint64_t* outline = layers_.Row(static_cast<int>(y), TLineLayers::kOutline);
  // The kernel stores straight at the cursor, so no half byte may be pending; the early returns
  // above keep to this by ending with EndRow.
  out.PutRowBytes(kernels_.CodeLayerRow(text, antialias, outline, planes_, out.RowBytes()));
}

uint8_t PixelValueOf(uint8_t red, uint8_t green, uint8_t blue, const DrawingColors& colors) {
  return PixelClassifier(colors).ValueOf(PixelFromColor(MakeColor(red, green, blue)) &
                                         PixelClassifier::kRgbMask);
}

std::vector<uint8_t> RunCodeNibbles(int length, uint8_t value) {
  // 4 nibbles per 255 pixels, rounded up to whole flushes.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(length, 0)) / simd::kMaxCodedRun * 2 + 8 +
                             NibbleWriter::kFlushSlack);
  NibbleWriter writer(bytes.data());
  writer.PutRun(length, value);
  writer.Flush();
  std::vector<uint8_t> nibbles;
  // NibbleCount leaves out the filler half byte of an odd count: 300 pixels make words of 4 and 3
  // nibbles, stored in 4 bytes but returned as 7.
  for (size_t i = 0; i < writer.NibbleCount(); ++i) {
    const uint8_t byte = bytes[i / 2];
    nibbles.push_back(i % 2 == 0 ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0xF));
  }
  return nibbles;
}

std::vector<uint8_t> EncodeRow(const TLinePicture& picture, int y, const DrawingColors& colors) {
  // AppendPictureRow reads a fixed 719 pixels whatever the picture's width, so the width has to be
  // checked first.
  CheckSubPictureWidth(picture.Width);
  std::vector<uint8_t> bytes(simd::kMaxRowBytes + NibbleWriter::kFlushSlack);
  NibbleWriter writer(bytes.data());
  CodePictureRow(picture, y, PixelClassifier(colors), writer);
  bytes.resize(writer.Size());
  return bytes;
}

}  // namespace quilldeck
