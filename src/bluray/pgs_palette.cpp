/*
 * Turns a placed picture into palette indexes and the one palette its objects share. Quantize
 * checks the blocks, then takes one of two paths: coverage blocks get a fixed palette blended from
 * outline, edge and text and are indexed by the SIMD kernels, while RGBA blocks are counted
 * together and mapped exactly or through median cut. Both paths fill entries through Define, which
 * keeps the Y Cr Cb and ARGB forms of a colour in step. Index 0xFF stands for clear pixels in both
 * and is not part of Count.
 */
#include "bluray/pgs_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "job/errors.h"
#include "render/simd/kernels.h"

namespace quilldeck::bluray {

namespace {

// The kernels have their own constants for the index layout. If the two sets drifted apart, pixels
// would name the wrong entries, so a mismatch stops the build.
static_assert(kFillSteps == simd::kCoverageFillSteps && kOpacitySteps == simd::kCoverageOpacitySteps &&
              kTransparentEntry == simd::kClearIndex);

uint8_t Clamp8(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

uint32_t Argb(Color rgb, uint8_t alpha) {
  return (uint32_t(alpha) << 24) | (uint32_t(RedOf(rgb)) << 16) | (uint32_t(GreenOf(rgb)) << 8) |
         uint32_t(BlueOf(rgb));
}

// Adding steps / 2 rounds to nearest. Step 0 gives `from` and step == steps gives `to` exactly;
// from 0 to 255, step 3 of 7 is (0 * 4 + 255 * 3 + 3) / 7 = 109.
Color Mix(Color from, Color to, int step, int steps) {
  auto channel = [&](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * (steps - step) + b * step + steps / 2) / steps);
  };
  return MakeColor(channel(RedOf(from), RedOf(to)), channel(GreenOf(from), GreenOf(to)),
                   channel(BlueOf(from), BlueOf(to)));
}

// Leaves Count alone; the caller accounts for the entry.
void Define(Palette& palette, int index, Color rgb, uint8_t alpha, ColorMatrix matrix) {
  palette.Entries[index] = EntryOf(rgb, alpha, matrix);
  palette.Argb[index] = Argb(rgb, alpha);
}

Palette EmptyPalette() {
  Palette palette;
  palette.Entries[kTransparentEntry] = PaletteEntry{};
  palette.Argb[kTransparentEntry] = 0;
  return palette;
}

// A block passes with Body and Fill both at one byte a pixel, or else with Rgba at one value a
// pixel. The later loops index these planes without checking again.
void CheckBlock(const PictureBlock& block) {
  if (block.Width <= 0 || block.Height <= 0) throw Error("Blu-ray picture block without pixels");
  const size_t n = block.PixelCount();
  const bool coverage = block.Body.size() == n && block.Fill.size() == n;
  if (!coverage && block.Rgba.size() != n) throw Error("Blu-ray picture block with planes of the wrong size");
}

// RGBA pictures: one entry per colour while there are at most 255 of them.
struct ColorCount {
  uint32_t Argb;
  uint32_t Count;
};

// Channels count from the low byte: 0 blue, 1 green, 2 red, 3 alpha.
int Channel(uint32_t argb, int c) {
  return (argb >> (8 * c)) & 0xFF;
}

// Median cut over the colours that are not kept exact: the box with the widest channel (weighted by how
// many pixels it holds) is split at its pixel median until there are `boxes` of them. Each box works out
// its widest channel once, when it is made.
struct Box {
  std::vector<ColorCount> Colors;
  int WidestChannel = 0;
  double Score = 0;  // 0: cannot be split
};

// The score is the channel's range times the square root of the pixel count: a range of 100 over
// 400 pixels and one of 40 over 2500 both score 2000. A box of one colour keeps score 0, which
// stops MedianCut from splitting it.
Box MakeBox(std::vector<ColorCount> colors) {
  Box box{std::move(colors), 0, 0};
  if (box.Colors.size() < 2) return box;
  int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
  uint64_t pixels = 0;
  for (const auto& c : box.Colors) {
    pixels += c.Count;
    for (int ch = 0; ch < 4; ++ch) {
      lo[ch] = std::min(lo[ch], Channel(c.Argb, ch));
      hi[ch] = std::max(hi[ch], Channel(c.Argb, ch));
    }
  }
  for (int ch = 0; ch < 4; ++ch) {
    const double score = double(hi[ch] - lo[ch]) * std::sqrt(double(pixels));
    if (score > box.Score) box.Score = score, box.WidestChannel = ch;
  }
  return box;
}

std::vector<Box> MedianCut(std::vector<ColorCount> colors, int boxes) {
  std::vector<Box> out;
  if (colors.empty()) return out;
  out.push_back(MakeBox(std::move(colors)));
  while (static_cast<int>(out.size()) < boxes) {
    const auto best = std::max_element(out.begin(), out.end(),
                                       [](const Box& a, const Box& b) { return a.Score < b.Score; });
    if (best->Score <= 0) break;
    std::vector<ColorCount> box = std::move(best->Colors);
    const int ch = best->WidestChannel;
    std::sort(box.begin(), box.end(), [&](const ColorCount& x, const ColorCount& y) {
      return Channel(x.Argb, ch) < Channel(y.Argb, ch);
    });
    uint64_t total = 0;
    for (const auto& c : box) total += c.Count;
    uint64_t seen = 0;
    size_t cut = 1;
    // Starting at 1 and stopping at size - 1 leaves at least one colour on each side. Counts 5, 1,
    // 1, 1 cut after the first colour (2 * 5 >= 8); counts 1, 1, 1, 5 run to the limit and cut
    // before the last.
    for (; cut < box.size() - 1; ++cut) {
      seen += box[cut - 1].Count;
      if (2 * seen >= total) break;
    }
    std::vector<ColorCount> upper(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
    box.resize(cut);
    *best = MakeBox(std::move(box));
    // Must follow the write through `best`: growing the vector can move the boxes and invalidate
    // that iterator.
    out.push_back(MakeBox(std::move(upper)));
  }
  return out;
}

QuantizedPicture QuantizeRgba(const PlacedPicture& picture, ColorMatrix matrix, std::span<const Color> keep) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (const auto& block : picture.Blocks)
    for (uint32_t p : block.Rgba)
      if (p >> 24) ++counts[p];

  std::unordered_map<uint32_t, uint8_t> index_of;
  QuantizedPicture out{EmptyPalette(), {}};
  Palette& palette = out.Colors;
  auto add = [&](Color rgb, uint8_t alpha) {
    const int i = palette.Count++;
    Define(palette, i, rgb, alpha, matrix);
    return static_cast<uint8_t>(i);
  };
  auto rgb_of = [](uint32_t argb) { return MakeColor(Channel(argb, 2), Channel(argb, 1), Channel(argb, 0)); };

  // The index 0xFF doubles as the number of free entries, 0 to 254, so 255 colours still fit
  // exactly.
  if (counts.size() <= kTransparentEntry) {
    for (const auto& [argb, n] : counts) index_of[argb] = add(rgb_of(argb), static_cast<uint8_t>(argb >> 24));
  } else {
    std::vector<ColorCount> rest;
    // A kept colour takes an entry only if it occurs fully opaque in the picture; the second test
    // skips a colour listed twice.
    for (Color c : keep) {
      const uint32_t argb = Argb(c, 255);
      if (counts.contains(argb) && !index_of.contains(argb)) index_of[argb] = add(c, 255);
    }
    for (const auto& [argb, n] : counts)
      if (!index_of.contains(argb)) rest.push_back({argb, n});
    // Median cut gets the entries the kept colours left over: with three of them in use, 252
    // boxes.
    for (const auto& box : MedianCut(std::move(rest), kTransparentEntry - palette.Count)) {
      uint64_t sum[4] = {};
      uint64_t total = 0;
      for (const auto& c : box.Colors) {
        for (int ch = 0; ch < 4; ++ch) sum[ch] += uint64_t(Channel(c.Argb, ch)) * c.Count;
        total += c.Count;
      }
      // Mean weighted by pixels and rounded to nearest: 10 on three pixels and 20 on one give (50
      // + 2) / 4 = 13.
      auto mean = [&](int ch) { return static_cast<uint8_t>((sum[ch] + total / 2) / total); };
      const uint8_t i = add(MakeColor(mean(2), mean(1), mean(0)), std::max<uint8_t>(mean(3), 1));
      for (const auto& c : box.Colors) index_of[c.Argb] = i;
    }
  }
  for (const auto& block : picture.Blocks) {
    IndexedObject object{block.X, block.Y, block.Width, block.Height, {}};
    object.Pixels.resize(block.PixelCount());
    for (size_t i = 0; i < block.Rgba.size(); ++i) {
      const uint32_t p = block.Rgba[i];
      // Pixels of alpha 0 were not counted, so looking them up would throw; whatever colour they
      // carry, they become the clear entry.
      object.Pixels[i] = (p >> 24) ? index_of.at(p) : kTransparentEntry;
    }
    out.Objects.push_back(std::move(object));
  }
  return out;
}

}  // namespace

ColorMatrix MatrixForHeight(int frame_height) {
  return frame_height >= 720 ? ColorMatrix::kBt709 : ColorMatrix::kBt601;
}

// White gives Y 235 with Cr and Cb at 128, black Y 16. Pure red in BT.709 has y = 0.2126 and pr =
// 0.5, hence Y 63, Cr 240, Cb 102.
PaletteEntry EntryOf(Color rgb, uint8_t alpha, ColorMatrix matrix) {
  const double kr = matrix == ColorMatrix::kBt709 ? 0.2126 : 0.299;
  const double kb = matrix == ColorMatrix::kBt709 ? 0.0722 : 0.114;
  const double r = RedOf(rgb) / 255.0;
  const double g = GreenOf(rgb) / 255.0;
  const double b = BlueOf(rgb) / 255.0;
  const double y = kr * r + (1 - kr - kb) * g + kb * b;
  const double pb = (b - y) / (2 * (1 - kb));
  const double pr = (r - y) / (2 * (1 - kr));
  return PaletteEntry{Clamp8(16 + 219 * y), Clamp8(128 + 224 * pr), Clamp8(128 + 224 * pb), alpha};
}

// Entry f * 16 + o - 1 holds fill step f at opacity step o. The opaque outline, edge and text are
// therefore entries 15, 127 and 239. Opacity starts at step 1 (alpha 16), since opacity 0 is the
// clear entry.
Palette CoveragePalette(const CoverageColors& colors, ColorMatrix matrix) {
  Palette palette = EmptyPalette();
  constexpr int kHalf = (kFillSteps - 1) / 2;
  for (int f = 0; f < kFillSteps; ++f) {
    const Color rgb = f <= kHalf ? Mix(colors.Outline, colors.Edge, f, kHalf)
                                 : Mix(colors.Edge, colors.Text, f - kHalf, kHalf);
    for (int o = 1; o <= kOpacitySteps; ++o) {
      Define(palette, f * kOpacitySteps + o - 1, rgb,
             static_cast<uint8_t>((o * 255 + kOpacitySteps / 2) / kOpacitySteps), matrix);
    }
  }
  palette.Count = kFillSteps * kOpacitySteps;
  return palette;
}

// Runs the portable kernel on a single pixel instead of repeating the index rule here.
uint8_t CoverageIndex(uint8_t fill, uint8_t body) {
  uint8_t index = 0;
  simd::PortableKernels().CoverageIndexes(&fill, &body, 1, &index);
  return index;
}

QuantizedPicture Quantize(const PlacedPicture& picture, ColorMatrix matrix) {
  const Color keep[] = {picture.Colors.Text, picture.Colors.Outline, picture.Colors.Edge};
  return Quantize(picture, matrix, keep);
}

QuantizedPicture Quantize(const PlacedPicture& picture, ColorMatrix matrix, std::span<const Color> keep) {
  for (const auto& block : picture.Blocks) CheckBlock(block);
  // A picture without blocks counts as coverage and yields the fixed palette with no objects.
  const bool coverage = std::all_of(picture.Blocks.begin(), picture.Blocks.end(),
                                    [](const PictureBlock& b) { return b.HasCoverage(); });
  if (!coverage) {
    if (std::any_of(picture.Blocks.begin(), picture.Blocks.end(),
                    [](const PictureBlock& b) { return b.HasCoverage(); }))
      throw Error("Blu-ray picture mixing coverage and RGBA blocks");
    return QuantizeRgba(picture, matrix, keep);
  }
  QuantizedPicture out{CoveragePalette(picture.Colors, matrix), {}};
  const simd::Kernels& kernels = simd::ActiveKernels();
  for (const auto& block : picture.Blocks) {
    IndexedObject object{block.X, block.Y, block.Width, block.Height, {}};
    object.Pixels.resize(block.PixelCount());
    // A vector at a time where the processor has AVX-512.
    // Film to 1080p SUP, CPU a subtitle (median of 7 in turn): 231 us in the baseline's vectors, 192 us.
    kernels.CoverageIndexes(block.Fill.data(), block.Body.data(), object.Pixels.size(), object.Pixels.data());
    out.Objects.push_back(std::move(object));
  }
  return out;
}

}  // namespace quilldeck::bluray
