// Renders arbitrary short texts with arbitrary settings, encodes the band as a sub-picture unit and
// packs it, as the generation run does, then reads everything back with a decoder of its own: the unit's
// size fields, its control sequences, every row of both fields (exactly 720 pixels, each the value of
// the picture pixel it codes), a display area inside the frame, 2048-byte packs whose payloads
// reassemble to the unit. Settings go across and beyond their ranges on purpose; font sizes reach 200.
//
// Input: fourteen setting bytes (see ReadSettings), eight time bytes, then the text, whose first line
// feed separates row 1 from row 2.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "job/conversion_settings.h"
#include "job/errors.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/text_engine.h"
#include "support/repeated_drawing.h"
#include "support/single_unit.h"
#include "vobsub/palette.h"
#include "vobsub/ps_packer.h"
#include "vobsub/spu_encoder.h"

namespace {

using quilldeck::ConversionSettings;
using quilldeck::TLinePicture;

constexpr int kMaxFontSize = 200;
// Rows longer than this only repeat what shorter ones already exercise, and cost time at large sizes.
constexpr size_t kMaxTextBytes = 96;
// The literal repeated-drawing renderer is slow; compare against it only for short rows of moderate size.
constexpr size_t kMaxOracleTextBytes = 12;
constexpr int kMaxOracleFontSize = 72;

constexpr std::string_view kFontNames[] = {"Arial", "Times New Roman", "DejaVu Sans", "No Such Font Family",
                                           ""};

ConversionSettings ReadSettings(quilldeck::fuzz::ByteReader& in) {
  ConversionSettings s;
  s.ResetToDefaults();
  s.FontSize = in.Int(0, kMaxFontSize);
  // Placement fields are set directly, past the ranges the setters keep, odd overlaps included.
  s.Offset = in.Int(ConversionSettings::kOffsetMin - 60, ConversionSettings::kOffsetMax + 80);
  s.OffsetOr = in.Int(ConversionSettings::kOffsetOrMin - 20, ConversionSettings::kOffsetOrMax + 20);
  s.Align = in.Int(-1, 3);
  s.OutlineWidth = in.Int(-1, 2);
  s.Fps = in.Int(-1, 4);
  s.FontStyle = in.Int(0, 15);
  s.FontCharset = in.Byte();
  s.FontName = kFontNames[in.Int(0, std::size(kFontNames) - 1)];
  s.Method = in.Int(quilldeck::kMethodPc, quilldeck::kMethodPcDvdSafe);
  s.RefreshColorBoxes();
  // Indices outside the list are ignored, so equal colours and every list entry both come up.
  s.SelectColorText(in.Int(-1, 15));
  s.SelectColorOutline(in.Int(-1, 15));
  s.SelectColorAntialias(in.Int(-1, 15));
  return s;
}

int32_t ReadInt32(quilldeck::fuzz::ByteReader& in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | in.Byte();
  return static_cast<int32_t>(v);
}

uint16_t U16(std::span<const uint8_t> b, size_t at) {
  QD_FUZZ_CHECK(at + 2 <= b.size());
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

// Reads 4-bit codes from a field, starting at a byte offset.
class NibbleReader {
 public:
  NibbleReader(std::span<const uint8_t> bytes, size_t byte_offset, size_t byte_end)
      : bytes_(bytes), pos_(byte_offset * 2), end_(byte_end * 2) {}
  unsigned Next() {
    QD_FUZZ_CHECK(pos_ < end_);
    const uint8_t b = bytes_[pos_ / 2];
    const unsigned n = (pos_ % 2 == 0) ? (b >> 4) : (b & 0x0F);
    ++pos_;
    return n;
  }
  void AlignToByte() { pos_ += pos_ % 2; }
  size_t ByteOffset() const { return pos_ / 2; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_, end_;
};

// One row of a field as a player decodes it: run codes until the end-of-line code (a run length of 0),
// which fills the rest of the row with its value; then the row ends on a byte boundary.
std::vector<uint8_t> DecodeRow(NibbleReader& in) {
  std::vector<uint8_t> row;
  for (;;) {
    unsigned v = in.Next();
    if (v < 0x4) {
      v = (v << 4) | in.Next();
      if (v < 0x10) {
        v = (v << 4) | in.Next();
        if (v < 0x40) v = (v << 4) | in.Next();
      }
    }
    const unsigned length = v >> 2;
    const uint8_t value = v & 0x3;
    if (length == 0) {
      QD_FUZZ_CHECK(row.size() <= quilldeck::kSubPictureWidth);
      row.resize(quilldeck::kSubPictureWidth, value);
      break;
    }
    row.insert(row.end(), length, value);
    QD_FUZZ_CHECK(row.size() <= quilldeck::kSubPictureWidth);
    if (row.size() == quilldeck::kSubPictureWidth) break;
  }
  in.AlignToByte();
  return row;
}

struct ParsedUnit {
  int x_start = -1, x_end = -1, y_start = -1, y_end = -1;
  size_t top_field = 0, bottom_field = 0;
  uint16_t stop_delay = 0;
  bool started = false, stopped = false;
};

ParsedUnit ParseUnit(std::span<const uint8_t> unit) {
  ParsedUnit p;
  QD_FUZZ_CHECK(unit.size() >= 4);
  QD_FUZZ_CHECK(U16(unit, 0) == unit.size());
  QD_FUZZ_CHECK(unit.size() % 2 == 0);
  const size_t first_control = U16(unit, 2);
  QD_FUZZ_CHECK(first_control >= 4 && first_control < unit.size());

  // Walk the control sequences; each one's link points forward, the last one to itself.
  size_t at = first_control;
  for (int sequence = 0;; ++sequence) {
    QD_FUZZ_CHECK(sequence < 2);
    const uint16_t delay = U16(unit, at);
    const size_t next = U16(unit, at + 2);
    size_t c = at + 4;
    for (bool end = false; !end;) {
      QD_FUZZ_CHECK(c < unit.size());
      switch (unit[c++]) {
        case quilldeck::kCmdStartDisplay:
          QD_FUZZ_CHECK(delay == 0);
          p.started = true;
          break;
        case quilldeck::kCmdStopDisplay:
          p.stopped = true;
          p.stop_delay = delay;
          break;
        case quilldeck::kCmdSetColor:
          QD_FUZZ_CHECK(c + 2 <= unit.size());
          QD_FUZZ_CHECK(unit[c] == quilldeck::kColorSelection[0] &&
                        unit[c + 1] == quilldeck::kColorSelection[1]);
          c += 2;
          break;
        case quilldeck::kCmdSetContrast:
          QD_FUZZ_CHECK(c + 2 <= unit.size());
          QD_FUZZ_CHECK(unit[c] == quilldeck::kContrastSelection[0] &&
                        unit[c + 1] == quilldeck::kContrastSelection[1]);
          c += 2;
          break;
        case quilldeck::kCmdSetDisplayArea:
          QD_FUZZ_CHECK(c + 6 <= unit.size());
          p.x_start = (unit[c] << 4) | (unit[c + 1] >> 4);
          p.x_end = ((unit[c + 1] & 0x0F) << 8) | unit[c + 2];
          p.y_start = (unit[c + 3] << 4) | (unit[c + 4] >> 4);
          p.y_end = ((unit[c + 4] & 0x0F) << 8) | unit[c + 5];
          c += 6;
          break;
        case quilldeck::kCmdSetFieldOffsets:
          p.top_field = U16(unit, c);
          p.bottom_field = U16(unit, c + 2);
          c += 4;
          break;
        case quilldeck::kCmdEnd:
          end = true;
          break;
        default:
          quilldeck::fuzz::Fail("unknown control command");
      }
    }
    if (next == at) break;
    QD_FUZZ_CHECK(next > at && next >= c);
    at = next;
  }
  QD_FUZZ_CHECK(p.started && p.stopped);
  // Both fields lie in the pixel data, before the first control sequence.
  QD_FUZZ_CHECK(p.top_field >= 4 && p.top_field < first_control);
  QD_FUZZ_CHECK(p.bottom_field >= 4 && p.bottom_field < first_control);
  return p;
}

std::vector<uint8_t> Reassemble(std::span<const uint8_t> packs, uint32_t pts, int count) {
  QD_FUZZ_CHECK(packs.size() == static_cast<size_t>(count) * quilldeck::kPackSize);
  std::vector<uint8_t> unit;
  for (int k = 0; k < count; ++k) {
    const auto pack = packs.subspan(static_cast<size_t>(k) * quilldeck::kPackSize, quilldeck::kPackSize);
    QD_FUZZ_CHECK(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA);
    constexpr size_t kPes = 14;
    QD_FUZZ_CHECK(pack[kPes] == 0 && pack[kPes + 1] == 0 && pack[kPes + 2] == 1 && pack[kPes + 3] == 0xBD);
    const size_t pes_length = U16(pack, kPes + 4);
    const size_t header_data = pack[kPes + 8];
    if (k == 0) {
      QD_FUZZ_CHECK(header_data == 5);
      const auto b = pack.subspan(kPes + 9, 5);
      const uint32_t read = (static_cast<uint32_t>((b[0] >> 1) & 0x03) << 30) |
                            (static_cast<uint32_t>(b[1]) << 22) | (static_cast<uint32_t>(b[2] >> 1) << 15) |
                            (static_cast<uint32_t>(b[3]) << 7) | static_cast<uint32_t>(b[4] >> 1);
      QD_FUZZ_CHECK(read == pts);
      QD_FUZZ_CHECK((b[0] & 1) && (b[2] & 1) && (b[4] & 1));
    } else {
      QD_FUZZ_CHECK(header_data == 0);
    }
    const size_t substream_at = kPes + 9 + header_data;
    QD_FUZZ_CHECK(pack[substream_at] == 0x20);
    const size_t pes_end = kPes + 6 + pes_length;
    QD_FUZZ_CHECK(pes_end <= quilldeck::kPackSize && pes_end > substream_at + 1);
    unit.insert(unit.end(), pack.begin() + substream_at + 1, pack.begin() + pes_end);
    // Only the last pack is padded: a padding packet, or a few stuffing bytes.
    const size_t rest = quilldeck::kPackSize - pes_end;
    if (k + 1 < count) QD_FUZZ_CHECK(rest == 0);
    if (rest >= 6) {
      QD_FUZZ_CHECK(pack[pes_end] == 0 && pack[pes_end + 1] == 0 && pack[pes_end + 2] == 1 &&
                    pack[pes_end + 3] == 0xBE);
      QD_FUZZ_CHECK(U16(pack, pes_end + 4) == rest - 6);
    } else {
      for (size_t i = pes_end; i < quilldeck::kPackSize; ++i) QD_FUZZ_CHECK(pack[i] == 0xFF);
    }
  }
  return unit;
}

void CheckPixels(const TLinePicture& picture, const quilldeck::DrawingColors& colors) {
  const quilldeck::Pixel allowed[] = {
      quilldeck::PixelFromColor(quilldeck::kKeyBlue), quilldeck::PixelFromColor(colors.Text),
      quilldeck::PixelFromColor(colors.Outline), quilldeck::PixelFromColor(colors.Antialias)};
  for (quilldeck::Pixel p : picture.Pixels) {
    p |= 0xFF000000u;
    QD_FUZZ_CHECK(std::find(std::begin(allowed), std::end(allowed), p) != std::end(allowed));
  }
}

quilldeck::Renderer& TheRenderer() {
  static quilldeck::Renderer renderer;
  return renderer;
}

quilldeck::TextEngine& Engine() {
  return TheRenderer().Engine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quilldeck::fuzz::ByteReader in(std::span(data, size));
  ConversionSettings settings = ReadSettings(in);
  const double start_ms = ReadInt32(in);
  const double duration_ms = ReadInt32(in);
  std::string_view text = in.Rest().substr(0, kMaxTextBytes);
  const size_t split = text.find('\n');
  const std::string_view text1 = text.substr(0, split);
  const std::string_view text2 =
      split == std::string_view::npos ? std::string_view() : text.substr(split + 1);

  TLinePicture picture;
  quilldeck::RenderSubtitleLine(TheRenderer(), text1, text2, settings, picture);
  const int height = quilldeck::FrameHeightForFps(settings.FpsText());
  QD_FUZZ_CHECK(picture.Width == quilldeck::kFrameWidth && picture.Height == height);
  QD_FUZZ_CHECK(picture.Pixels.size() == static_cast<size_t>(picture.Width) * picture.Height);
  QD_FUZZ_CHECK(picture.BandTop % 2 == 0);
  const quilldeck::DrawingColors colors = quilldeck::DrawingColorsOf(settings);
  CheckPixels(picture, colors);

  if (text.size() <= kMaxOracleTextBytes && settings.FontSize <= kMaxOracleFontSize && (data[0] & 1)) {
    // The dilation renderer must match the literal repeated drawing pixel for pixel.
    const TLinePicture reference =
        quilldeck::test::RenderSubtitleLineRepeated(TheRenderer(), text1, text2, settings);
    QD_FUZZ_CHECK(reference.Pixels == picture.Pixels);
    QD_FUZZ_CHECK(reference.BandTop == picture.BandTop && reference.BandHeight == picture.BandHeight);
  }

  ClampBandToFrame(picture);
  QD_FUZZ_CHECK(picture.BandHeight >= 1 && picture.BandTop >= 0 && picture.BandTop % 2 == 0);
  QD_FUZZ_CHECK(picture.BandTop + picture.BandHeight <= picture.Height);

  const std::vector<uint8_t> unit = quilldeck::test::EncodeSubPicture(picture, colors, duration_ms);
  const ParsedUnit parsed = ParseUnit(unit);
  QD_FUZZ_CHECK(parsed.x_start == 0 && parsed.x_end == quilldeck::kSubPictureWidth - 1);
  QD_FUZZ_CHECK(parsed.y_start == picture.BandTop);
  QD_FUZZ_CHECK(parsed.y_end == picture.BandTop + picture.BandHeight - 1);
  QD_FUZZ_CHECK(parsed.y_end < picture.Height);
  QD_FUZZ_CHECK(parsed.stop_delay == quilldeck::DisplayDelay(duration_ms));

  // Each field holds every other row of the area; each row must decode to the picture's pixel values,
  // shifted by one: a row's pixel 0 is not coded, and the last column is the end-of-line fill.
  const size_t first_control = U16(unit, 2);
  for (int field = 0; field < 2; ++field) {
    NibbleReader nibbles(unit, field == 0 ? parsed.top_field : parsed.bottom_field, first_control);
    for (int y = parsed.y_start + field; y <= parsed.y_end; y += 2) {
      const std::vector<uint8_t> row = DecodeRow(nibbles);
      QD_FUZZ_CHECK(row.size() == quilldeck::kSubPictureWidth);
      const quilldeck::Pixel* pixels = picture.Row(y);
      for (int x = 0; x + 2 < quilldeck::kSubPictureWidth; ++x) {
        const quilldeck::Color c = quilldeck::ColorFromPixel(pixels[x + 1]);
        const uint8_t expected =
            quilldeck::PixelValueOf(quilldeck::RedOf(c), quilldeck::GreenOf(c), quilldeck::BlueOf(c), colors);
        QD_FUZZ_CHECK(row[static_cast<size_t>(x)] == expected);
      }
    }
    // The top field ends where the bottom field begins.
    if (field == 0 && parsed.y_end > parsed.y_start)
      QD_FUZZ_CHECK(nibbles.ByteOffset() == parsed.bottom_field);
  }

  std::vector<uint8_t> packs;
  int count = 0;
  try {
    count = quilldeck::PackSubPictureUnit(unit, start_ms, packs);
  } catch (const quilldeck::UnitTooLargeError&) {
    QD_FUZZ_CHECK(unit.size() > quilldeck::kMaxUnitSize);
    return 0;
  }
  QD_FUZZ_CHECK(unit.size() <= quilldeck::kMaxUnitSize);
  QD_FUZZ_CHECK(count >= 1 && count <= static_cast<int>(quilldeck::kMaxPacksPerUnit));
  QD_FUZZ_CHECK(Reassemble(packs, quilldeck::PtsOfMs(start_ms), count) == unit);
  return 0;
}
