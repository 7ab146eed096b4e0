/*
 * Reduces rendered pictures to what a DVD sub-picture can hold. AssPalette runs first, over all
 * pictures, and its result goes into ToDvdPicture for each picture in turn. There every paint is
 * matched to its nearest palette entry, solid pixels vote for the entries that become values 1 to
 * 3, and each paint is given one of those values. The pixels are then written as key colours,
 * while the returned entries and contrasts say how each value is to look.
 */
#include "vobsub/ass_colors.h"

#include <algorithm>
#include <array>
#include <map>

namespace quilldeck {
namespace {

constexpr int kMaxContrast = 15;
constexpr int kValues = 4;
enum Value { kClear = 0, kFill = 1, kOutline = 2, kThird = 3 };

Color ColorOf(AssRgba rgba) {
  return MakeColor((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF);
}

// The squared distance is enough for comparing; its largest value, 3 * 255 * 255 = 195075, fits an
// int.
int Distance(Color a, Color b) {
  const int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

int Nearest(Color c, std::span<const Color> palette) {
  int best = 0;
  for (size_t i = 1; i < palette.size(); ++i) {
    // Strictly less, so the lower index wins a tie; the palette must not be empty, since 0 is
    // returned regardless.
    if (Distance(c, palette[i]) < Distance(c, palette[static_cast<size_t>(best)])) best = static_cast<int>(i);
  }
  return best;
}

// ASS transparency 0 (opaque) .. 255 as a DVD contrast 15 .. 0.
int ContrastOf(AssRgba rgba) {
  const int opacity = 255 - static_cast<int>(rgba & 0xFF);
  // Adding 127 rounds to the nearest step: transparency 128 leaves opacity 127, and (1905 + 127) /
  // 255 gives 7.
  return (opacity * kMaxContrast + 127) / 255;
}

// The entry with the most pixels in `counts`, leaving out `taken`; -1 when none has any.
int MostUsed(const std::map<int, long>& counts, std::span<const int> taken) {
  int best = -1;
  long most = 0;
  for (const auto& [entry, count] : counts) {
    // The map runs in ascending entry order, so equal counts go to the lower entry.
    if (count > most && std::find(taken.begin(), taken.end(), entry) == taken.end()) {
      best = entry;
      most = count;
    }
  }
  return best;
}

}  // namespace

std::vector<Color> AssPalette(std::span<const AssPicture> pictures) {
  // In how many pictures each colour shows, and in what order the colours were met.
  std::map<Color, std::pair<int, size_t>> seen;
  for (const AssPicture& picture : pictures) {
    std::vector<Color> here;
    for (const AssPaint& paint : picture.Paints) {
      const Color c = ColorOf(paint.Rgba);
      // Paints that differ only in transparency share a colour and count once per picture.
      if (std::find(here.begin(), here.end(), c) != here.end()) continue;
      here.push_back(c);
      // The map's size before the insertion serves as the colour's rank of arrival; a known colour
      // keeps its rank.
      auto [at, inserted] = seen.try_emplace(c, 0, seen.size());
      ++at->second.first;
    }
  }
  std::vector<std::pair<Color, std::pair<int, size_t>>> order(seen.begin(), seen.end());
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.second.first != b.second.first ? a.second.first > b.second.first
                                            : a.second.second < b.second.second;
  });
  std::vector<Color> palette;
  for (size_t i = 0; i < order.size() && i < kDvdPaletteEntries; ++i) palette.push_back(order[i].first);
  // Nearest needs at least one entry, even when no picture paints anything.
  if (palette.empty()) palette.push_back(MakeColor(255, 255, 255));
  return palette;
}

DvdPictureColors ToDvdPicture(const AssPicture& picture, std::span<const Color> palette, int frame_height,
                              TLinePicture& frame) {
  // Each paint's entry, and how many solid pixels each entry has as a fill and as anything else.
  std::vector<int> entry_of(picture.Paints.size());
  for (size_t p = 0; p < picture.Paints.size(); ++p)
    entry_of[p] = Nearest(ColorOf(picture.Paints[p].Rgba), palette);
  std::map<int, long> fill, other, all;
  for (const uint8_t pixel : picture.Pixels) {
    // Clear and edge pixels do not vote; the counts measure the solid area of each entry.
    if (pixel == kAssClear || (pixel & kAssEdge) != 0) continue;
    const int entry = entry_of[pixel];
    ++(picture.Paints[pixel].Fill ? fill : other)[entry];
    ++all[entry];
  }
  std::array<int, kValues> entries = {-1, -1, -1, -1};
  entries[kFill] = MostUsed(fill, {});
  if (entries[kFill] < 0) entries[kFill] = MostUsed(all, {});
  entries[kOutline] = MostUsed(other, std::span<const int>(&entries[kFill], 1));
  const int taken[] = {entries[kFill], entries[kOutline]};
  // A second fill colour (a yellow sign over white dialogue) matters more than a second outline's.
  entries[kThird] = MostUsed(fill, taken);
  if (entries[kThird] < 0) entries[kThird] = MostUsed(all, taken);
  // Without a third colour, value 3 is the edge: the outline's colour (or the fill's) half as opaque.
  const bool edge_slot = entries[kThird] < 0;
  // A picture with a single entry shares it between fill and outline; with no solid pixel at all
  // both become entry 0.
  if (entries[kOutline] < 0) entries[kOutline] = std::max(entries[kFill], 0);
  if (entries[kFill] < 0) entries[kFill] = entries[kOutline];
  if (edge_slot)
    entries[kThird] = entries[kOutline] >= 0 && !other.empty() ? entries[kOutline] : entries[kFill];
  entries[kClear] = entries[kOutline];

  // A pixel's value: that of its entry, else that of the nearest chosen colour.
  const auto value_of_entry = [&](int entry) {
    for (const int v : {kFill, kOutline, kThird}) {
      // In the edge case value 3 repeats another value's entry and belongs to edge pixels, so no
      // paint may take it.
      if (entries[v] == entry && !(v == kThird && edge_slot)) return v;
    }
    int best = kFill;
    for (const int v : {kOutline, kThird}) {
      if (v == kThird && edge_slot) continue;
      if (Distance(palette[static_cast<size_t>(entry)], palette[static_cast<size_t>(entries[v])]) <
          Distance(palette[static_cast<size_t>(entry)], palette[static_cast<size_t>(entries[best])]))
        best = v;
    }
    return best;
  };
  std::vector<uint8_t> paint_value(picture.Paints.size());
  for (size_t p = 0; p < picture.Paints.size(); ++p)
    paint_value[p] = static_cast<uint8_t>(value_of_entry(entry_of[p]));

  DvdPictureColors colors;
  // The most opaque paint of a value sets its contrast.
  for (size_t p = 0; p < picture.Paints.size(); ++p) {
    int& contrast = colors.Contrasts[paint_value[p]];
    contrast = std::max(contrast, ContrastOf(picture.Paints[p].Rgba));
  }
  // Rounded up: an outline of contrast 15 gives the edge 8.
  if (edge_slot) colors.Contrasts[kThird] = (colors.Contrasts[other.empty() ? kFill : kOutline] + 1) / 2;
  colors.Contrasts[kClear] = 0;
  for (int v = 0; v < kValues; ++v) colors.Entries[v] = entries[static_cast<size_t>(v)];
  // Two values share a byte, the higher one in the upper four bits: entries 2, 0, 2, 1 for values
  // 0 to 3 give 0x12 and 0x02.
  colors.Unit.Color[0] = static_cast<uint8_t>((colors.Entries[3] << 4) | colors.Entries[2]);
  colors.Unit.Color[1] = static_cast<uint8_t>((colors.Entries[1] << 4) | colors.Entries[0]);
  colors.Unit.Contrast[0] = static_cast<uint8_t>((colors.Contrasts[3] << 4) | colors.Contrasts[2]);
  colors.Unit.Contrast[1] = static_cast<uint8_t>((colors.Contrasts[1] << 4) | colors.Contrasts[0]);

  static constexpr Pixel kKeys[kValues] = {PixelFromColor(kKeyBlue), PixelFromColor(kAssValueKeys.Text),
                                           PixelFromColor(kAssValueKeys.Outline),
                                           PixelFromColor(kAssValueKeys.Antialias)};
  frame.Resize(picture.Width, frame_height);
  std::fill(frame.Pixels.begin(), frame.Pixels.end(), kKeys[kClear]);
  frame.BandTop = picture.BandTop;
  // Rows of the band that would fall below the frame are dropped.
  frame.BandHeight = std::min(picture.BandHeight, frame_height - picture.BandTop);
  for (int y = 0; y < frame.BandHeight; ++y) {
    // Source rows count from the top of the band, so row 0 lands on BandTop.
    const uint8_t* in = picture.Pixels.data() + static_cast<size_t>(y) * picture.Width;
    Pixel* out = frame.Row(picture.BandTop + y);
    for (int x = 0; x < picture.Width; ++x) {
      const uint8_t pixel = in[x];
      if (pixel == kAssClear) continue;
      const bool edge = (pixel & kAssEdge) != 0;
      // When value 3 went to a real third colour, an edge pixel drops its flag and takes its
      // paint's solid value.
      out[x] = kKeys[edge && edge_slot ? int{kThird} : int{paint_value[pixel & ~kAssEdge]}];
    }
  }
  return colors;
}

}  // namespace quilldeck
