// Draws arbitrary SSA/ASS text with libass and turns each picture into a DVD unit. The first byte picks
// the frame (bit 0: NTSC, bit 1: 16:9); the rest is the script. A script libass cannot use ends in an
// InputError; anything else must give pictures inside the frame whose pixels name paints they have,
// four palette entries and contrasts in range, and a unit whose size field matches its bytes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "job/errors.h"
#include "render/ass_renderer.h"
#include "support/single_unit.h"
#include "vobsub/ass_colors.h"
#include "vobsub/spu_encoder.h"

namespace {

// Enough stretches to meet overlaps and merges; a long script would only repeat them, slowly.
constexpr size_t kMaxStretches = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quilldeck;
  if (size == 0) return 0;
  AssFrame frame;
  frame.Height = (data[0] & 1) != 0 ? 480 : 576;
  frame.Wide = (data[0] & 2) != 0;
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    AssRenderer renderer(script, "input", frame);
    std::vector<AssPicture> pictures;
    for (const auto& [start, end] : renderer.Stretches()) {
      QD_FUZZ_CHECK(start < end);
      if (pictures.size() == kMaxStretches) break;
      AssPicture picture = renderer.Render(start, end);
      if (picture.Empty()) continue;
      QD_FUZZ_CHECK(picture.BandTop >= 0 && picture.BandTop % 2 == 0);
      QD_FUZZ_CHECK(picture.BandTop + picture.BandHeight <= frame.Height);
      QD_FUZZ_CHECK(picture.Pixels.size() == static_cast<size_t>(picture.BandHeight) * picture.Width);
      QD_FUZZ_CHECK(!picture.Paints.empty() && picture.Paints.size() <= kAssMaxPaints);
      for (const uint8_t pixel : picture.Pixels)
        QD_FUZZ_CHECK(pixel == kAssClear || (pixel & ~kAssEdge) < picture.Paints.size());
      pictures.push_back(std::move(picture));
    }
    const std::vector<Color> palette = AssPalette(pictures);
    QD_FUZZ_CHECK(!palette.empty() && palette.size() <= kDvdPaletteEntries);
    TLinePicture drawn;
    std::vector<uint8_t> unit;
    for (const AssPicture& picture : pictures) {
      const DvdPictureColors colors = ToDvdPicture(picture, palette, frame.Height, drawn);
      for (int v = 0; v < 4; ++v) {
        QD_FUZZ_CHECK(colors.Entries[v] >= 0 && colors.Entries[v] < static_cast<int>(palette.size()));
        QD_FUZZ_CHECK(colors.Contrasts[v] >= 0 && colors.Contrasts[v] <= 15);
      }
      QD_FUZZ_CHECK(colors.Contrasts[0] == 0);
      test::EncodeSubPicture(drawn, kAssValueKeys, static_cast<double>(picture.EndMs - picture.StartMs), unit,
                             false, colors.Unit);
      QD_FUZZ_CHECK(unit.size() >= 4 && ((size_t{unit[0]} << 8) | unit[1]) == unit.size());
    }
  } catch (const InputError&) {
    // A script libass cannot read, or one without events: refused by name, as the run refuses it.
  }
  return 0;
}
