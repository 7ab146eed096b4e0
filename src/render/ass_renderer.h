// The second renderer beside the text engine: ASS/SSA scripts drawn by libass, which keeps the script's
// own styles, colours, fonts (embedded ones too), margins and positions. The timeline is cut at every
// event's start and end, and each stretch is drawn once, as it looks at its middle: overlapping events
// become one picture, placed by libass as a whole frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/placed_picture.h"

namespace quilldeck {

// A colour as libass gives it: 0xRRGGBBAA, where AA is the transparency (0 opaque, 255 invisible).
using AssRgba = uint32_t;

// What a colour paints in a picture: a character's body, or its outline or shadow.
struct AssPaint {
  AssRgba Rgba = 0;
  bool Fill = false;

  bool operator==(const AssPaint&) const = default;
};

// A pixel of an AssPicture: kAssClear, or the index of its paint with kAssEdge added where the paint
// covers it only in part (the antialiased border of a shape).
inline constexpr uint8_t kAssClear = 0xFF;
inline constexpr uint8_t kAssEdge = 0x80;
// A picture holds at most this many paints; further colours take the nearest one.
inline constexpr size_t kAssMaxPaints = 0x7F;

// One stretch of time and how the frame looks in it, as the band of rows anything covers.
struct AssPicture {
  int64_t StartMs = 0;
  int64_t EndMs = 0;
  int Width = 0;
  int BandTop = 0;  // even, so that both interlaced fields start aligned
  int BandHeight = 0;
  std::vector<uint8_t> Pixels;  // BandHeight rows of Width
  std::vector<AssPaint> Paints;

  bool Empty() const { return BandHeight == 0; }
  // The same look (times aside).
  bool SameLook(const AssPicture& other) const {
    return BandTop == other.BandTop && BandHeight == other.BandHeight && Pixels == other.Pixels &&
           Paints == other.Paints;
  }
};

struct AssFrame {
  int Width = 720;
  int Height = 576;
  bool Wide = false;  // shown at 16:9 (anamorphic), else 4:3
  std::string DefaultFont = "Arial";
};

class AssRenderer {
 public:
  // Reads the script (UTF-8 text). Throws InputError naming `name` when libass finds no script or no
  // event in it.
  AssRenderer(std::string_view utf8, std::string_view name, const AssFrame& frame);
  ~AssRenderer();
  AssRenderer(const AssRenderer&) = delete;
  AssRenderer& operator=(const AssRenderer&) = delete;

  // The stretches between consecutive event starts and ends, in order; a stretch where no event is
  // on is left out.
  std::vector<std::pair<int64_t, int64_t>> Stretches() const;

  // The frame at the middle of [start, end).
  AssPicture Render(int64_t start_ms, int64_t end_ms);

  // The frame at the middle of [start, end) as straight RGBA for a high-definition output: a block for
  // what shows in the top half and one for the bottom half (one, when their areas meet); no block when
  // nothing shows.
  void RenderPlaced(int64_t start_ms, int64_t end_ms, PlacedPicture& out);

  // Every stretch drawn, and neighbours with the same look joined into one picture; empty ones left out.
  std::vector<AssPicture> RenderAll();

  // Effects a still picture cannot show ("\fad", "\t", "\move", "\k", "\blur", drawings), each with the
  // number of events that use it.
  std::map<std::string, int> AnimatedEffects() const;

  int EventCount() const;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  AssFrame frame_;
};

// "NAME: 3 events use effects a DVD picture cannot animate (\fad in 2, \t in 1); each is drawn as it
// looks halfway through": one line per file; empty without such effects.
std::string AnimatedEffectsWarning(std::string_view name, const std::map<std::string, int>& effects);

}  // namespace quilldeck
