/*
 * Draws an ASS/SSA script through libass and turns the image lists it returns into pictures of two
 * kinds: paint-indexed bands for DVD and straight RGBA blocks for placed output. The constructor
 * parses the script and sets up the renderer once; the other methods work on that one track.
 * Stretches cuts the timeline into intervals, and Render and RenderPlaced each ask libass for the
 * middle moment of the interval they are given. RenderAll chains Stretches and Render and joins
 * equal neighbours. AnimatedEffects draws nothing: it scans the event texts for tags a still
 * picture loses, and AnimatedEffectsWarning words the result.
 */
#include "render/ass_renderer.h"

extern "C" {
#include <ass/ass.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "job/errors.h"
#include "render/bit_mask.h"

namespace quilldeck {
namespace {

// A pixel covered at least this much (of 255) shows its paint in full; less, but at least kEdgeCoverage,
// makes it the edge of the shape.
constexpr int kSolidCoverage = 128;
constexpr int kEdgeCoverage = 16;
constexpr double kWideAspect = 16.0 / 9.0;
constexpr double kNormalAspect = 4.0 / 3.0;
// Frames from this many rows up are high definition, with BT.709 colours.
constexpr int kHighDefinitionRows = 720;

// libass speaks about fonts and unknown tags on stderr; the run says what matters itself.
void QuietMessages(int, const char*, va_list, void*) {}

// The low byte is transparency, not opacity: the drawing loops skip an image at 0xFF, and
// RenderPlaced takes 255 minus this value as its opacity.
uint8_t AlphaOf(AssRgba c) {
  return static_cast<uint8_t>(c & 0xFF);
}

// The luma weights of red and blue in a YCbCr matrix.
struct LumaWeights {
  double Red;
  double Blue;
};
// Green takes the rest of the weight, here 1 - 0.299 - 0.114 = 0.587, so only red and blue are
// stored.
constexpr LumaWeights kBt601{0.299, 0.114};
constexpr LumaWeights kBt709{0.2126, 0.0722};

// A colour written for video of one matrix shown on video of the other: the same YCbCr read through the
// other matrix, as players that honour "YCbCr Matrix" show it.
AssRgba ThroughOtherMatrix(AssRgba c, LumaWeights written, LumaWeights shown) {
  // Worked example, BT.709 to BT.601: pure red (255, 0, 0) gives y 54.2, cb -29.2 and cr 127.5,
  // which read back as about (233, -27, 2) and are stored as (233, 0, 2). Greys have cb and cr of
  // zero and come out unchanged.
  const double r = (c >> 24) & 0xFF, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
  const double y = written.Red * r + (1 - written.Red - written.Blue) * g + written.Blue * b;
  const double cb = (b - y) / (2 * (1 - written.Blue));
  const double cr = (r - y) / (2 * (1 - written.Red));
  const double r2 = y + 2 * (1 - shown.Red) * cr;
  const double b2 = y + 2 * (1 - shown.Blue) * cb;
  const double g2 = (y - shown.Red * r2 - shown.Blue * b2) / (1 - shown.Red - shown.Blue);
  // The other matrix can yield channels outside 0 to 255, so each is clamped; unclamped, a
  // negative value would spill into the neighbouring bytes when shifted and combined.
  const auto to_byte = [](double v) { return static_cast<AssRgba>(std::clamp(std::lround(v), 0L, 255L)); };
  return (to_byte(r2) << 24) | (to_byte(g2) << 16) | (to_byte(b2) << 8) | AlphaOf(c);
}

bool IsBt709(ASS_YCbCrMatrix matrix) {
  // SMPTE 240M is handled with the BT.709 weights. The TV and PC variants count alike, because the
  // conversion depends on the luma weights only.
  return matrix == YCBCR_BT709_TV || matrix == YCBCR_BT709_PC || matrix == YCBCR_SMPTE240M_TV ||
         matrix == YCBCR_SMPTE240M_PC;
}
// Only a script that says so: one without the header keeps its colours, as players show it.
bool IsBt601(ASS_YCbCrMatrix matrix) {
  return matrix == YCBCR_BT601_TV || matrix == YCBCR_BT601_PC;
}

// Squared distance over red, green and blue; transparency is left out. The largest sum, 3 * 255 *
// 255 = 195075, fits an int, and no root is needed because the results are only compared with each
// other.
int ColorDistance(AssRgba a, AssRgba b) {
  int sum = 0;
  for (const int shift : {24, 16, 8}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// The effect an override tag stands for when a still picture cannot show it; "" for the others.
std::string_view EffectOf(std::string_view tag, char after) {
  if (tag == "fad" || tag == "fade") return "\\fad";
  // The caller passes the whole run of letters as the tag, so longer names that start with t do
  // not match here.
  if (tag == "t" && after == '(') return "\\t";
  if (tag == "move") return "\\move";
  if (tag == "k" || tag == "K" || tag == "kf" || tag == "ko") return "\\k";
  if (tag == "blur" || tag == "be") return "\\blur";
  // "\p1" and higher scales switch drawing mode on, while "\p0" ends it and is not counted. "\pos"
  // arrives as the tag "pos" and does not match.
  if (tag == "p" && after >= '1' && after <= '9') return "drawings";
  return {};
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Keeps the libass types out of the header. Each pointer frees itself, so a constructor that
// throws halfway releases what it had already created.
struct AssRenderer::Handles {
  struct LibraryDone {
    void operator()(ASS_Library* p) const { ass_library_done(p); }
  };
  struct RendererDone {
    void operator()(ASS_Renderer* p) const { ass_renderer_done(p); }
  };
  struct TrackFree {
    void operator()(ASS_Track* p) const { ass_free_track(p); }
  };
  // Declared in this order so that the track and the renderer go before their library.
  std::unique_ptr<ASS_Library, LibraryDone> library;
  std::unique_ptr<ASS_Renderer, RendererDone> renderer;
  std::unique_ptr<ASS_Track, TrackFree> track;
};

AssRenderer::AssRenderer(std::string_view utf8, std::string_view name, const AssFrame& frame)
    : handles_(std::make_unique<Handles>()), frame_(frame) {
  handles_->library.reset(ass_library_init());
  if (!handles_->library) throw Error("libass could not be started");
  ass_set_message_cb(handles_->library.get(), QuietMessages, nullptr);
  // Fonts a script carries in its [Fonts] section are used like installed ones.
  ass_set_extract_fonts(handles_->library.get(), 1);
  std::string text(utf8);  // libass parses its buffer in place
  handles_->track.reset(ass_read_memory(handles_->library.get(), text.data(), text.size(), nullptr));
  if (!handles_->track)
    throw InputError("\"" + std::string(name) + "\" is not an SSA/ASS script libass can read");
  if (handles_->track->n_events == 0)
    throw InputError("\"" + std::string(name) + "\" holds no Dialogue line that can be drawn.");
  handles_->renderer.reset(ass_renderer_init(handles_->library.get()));
  if (!handles_->renderer) throw Error("libass could not be started");
  ASS_Renderer* renderer = handles_->renderer.get();
  ass_set_frame_size(renderer, frame.Width, frame.Height);
  ass_set_storage_size(renderer, frame.Width, frame.Height);
  // DVD pixels are not square: 720 of them span a 4:3 or a 16:9 picture.
  const double display_aspect = frame.Wide ? kWideAspect : kNormalAspect;
  // For a 720x576 frame the stored ratio is 1.25, so a pixel is 1.422 times as wide as high at
  // 16:9 and 1.067 times at 4:3. Without this, libass would draw the text for square pixels and it
  // would look stretched on screen.
  ass_set_pixel_aspect(renderer, display_aspect / (static_cast<double>(frame.Width) / frame.Height));
  ass_set_fonts(renderer, nullptr, frame.DefaultFont.c_str(), ASS_FONTPROVIDER_FONTCONFIG, nullptr, 1);
}

// Defined here, where Handles is a complete type; the unique_ptr in the header could not delete it
// otherwise.
AssRenderer::~AssRenderer() = default;

int AssRenderer::EventCount() const {
  return handles_->track->n_events;
}

std::vector<std::pair<int64_t, int64_t>> AssRenderer::Stretches() const {
  // +1 where an event starts, -1 where it ends; a stretch is drawn where the sum is above zero.
  std::map<int64_t, int> changes;
  const ASS_Track* track = handles_->track.get();
  for (int i = 0; i < track->n_events; ++i) {
    const ASS_Event& event = track->events[i];
    // An event without a positive duration covers no time; its two changes would cancel out or
    // come in the wrong order.
    if (event.Duration <= 0) continue;
    ++changes[event.Start];
    --changes[event.Start + event.Duration];
  }
  std::vector<std::pair<int64_t, int64_t>> stretches;
  int on = 0;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    on += it->second;
    const auto next = std::next(it);
    // Events at 0-1000 and 500-1500 give 0-500, 500-1000 and 1000-1500. Where one event ends as
    // another starts, the changes sum to zero but the key stays in the map, so the timeline is
    // still cut there.
    if (on > 0 && next != changes.end()) stretches.emplace_back(it->first, next->first);
  }
  return stretches;
}

AssPicture AssRenderer::Render(int64_t start_ms, int64_t end_ms) {
  AssPicture picture;
  picture.StartMs = start_ms;
  picture.EndMs = end_ms;
  picture.Width = frame_.Width;
  int change = 0;
  const ASS_Image* images = ass_render_frame(handles_->renderer.get(), handles_->track.get(),
                                             start_ms + (end_ms - start_ms) / 2, &change);
  // The first pass finds the rows that visible images touch, clipped to the frame, so that the
  // pixel buffer is allocated for that band only. If nothing shows, bottom stays at or above top
  // and the picture is returned empty.
  int top = frame_.Height, bottom = 0;
  for (const ASS_Image* image = images; image != nullptr; image = image->next) {
    if (image->w <= 0 || image->h <= 0 || AlphaOf(image->color) == 0xFF) continue;
    top = std::min(top, std::max(image->dst_y, 0));
    bottom = std::max(bottom, std::min(image->dst_y + image->h, frame_.Height));
  }
  if (bottom <= top) return picture;
  // Rounds down to an even row, 37 to 36 for instance; the height is then measured from the
  // rounded row, so the last covered row is kept.
  picture.BandTop = top & ~1;
  picture.BandHeight = bottom - picture.BandTop;
  picture.Pixels.assign(static_cast<size_t>(picture.BandHeight) * static_cast<size_t>(picture.Width),
                        kAssClear);

  // Here the target is BT.601 whatever the frame height, so only scripts marked BT.709 or SMPTE
  // 240M are converted. RenderPlaced picks the direction from the frame height instead.
  const bool convert = IsBt709(handles_->track->YCbCrMatrix);
  for (const ASS_Image* image = images; image != nullptr; image = image->next) {
    if (image->w <= 0 || image->h <= 0 || AlphaOf(image->color) == 0xFF) continue;
    const AssPaint paint{convert ? ThroughOtherMatrix(image->color, kBt709, kBt601) : image->color,
                         image->type == ASS_Image::IMAGE_TYPE_CHARACTER};
    auto found = std::find(picture.Paints.begin(), picture.Paints.end(), paint);
    if (found == picture.Paints.end() && picture.Paints.size() < kAssMaxPaints) {
      picture.Paints.push_back(paint);
      found = picture.Paints.end() - 1;
    } else if (found == picture.Paints.end()) {
      // The paint table is full, so the nearest existing colour stands in, whether it is a fill or
      // not. With at most 127 paints the index ends at 126, and 126 with the edge bit is 0xFE,
      // which cannot be mistaken for kAssClear.
      found = std::min_element(picture.Paints.begin(), picture.Paints.end(),
                               [&](const AssPaint& a, const AssPaint& b) {
                                 return ColorDistance(a.Rgba, paint.Rgba) < ColorDistance(b.Rgba, paint.Rgba);
                               });
    }
    const auto index = static_cast<uint8_t>(found - picture.Paints.begin());
    for (int y = 0; y < image->h; ++y) {
      const int frame_y = image->dst_y + y;
      if (frame_y < picture.BandTop || frame_y >= bottom) continue;
      const unsigned char* coverage = image->bitmap + static_cast<ptrdiff_t>(y) * image->stride;
      uint8_t* row = picture.Pixels.data() + static_cast<size_t>(frame_y - picture.BandTop) * picture.Width;
      for (int x = 0; x < image->w; ++x) {
        const int frame_x = image->dst_x + x;
        if (frame_x < 0 || frame_x >= picture.Width) continue;
        const int c = coverage[x];
        uint8_t& pixel = row[frame_x];
        // Images come bottom to top, so a solid pixel replaces whatever lies there. A partly
        // covered one is written only over a clear or edge pixel; otherwise the soft rim of a
        // letter would punch edge pixels into the solid outline beneath it.
        if (c >= kSolidCoverage) {
          pixel = index;
        } else if (c >= kEdgeCoverage && (pixel == kAssClear || (pixel & kAssEdge) != 0)) {
          pixel = index | kAssEdge;
        }
      }
    }
  }
  return picture;
}

void AssRenderer::RenderPlaced(int64_t start_ms, int64_t end_ms, PlacedPicture& out) {
  out.FrameWidth = frame_.Width;
  out.FrameHeight = frame_.Height;
  out.Blocks.clear();
  out.Colors = {};
  int change = 0;
  const ASS_Image* images = ass_render_frame(handles_->renderer.get(), handles_->track.get(),
                                             start_ms + (end_ms - start_ms) / 2, &change);
  const PixelRect frame{0, 0, frame_.Width, frame_.Height};
  auto area_of = [&](const ASS_Image& image) {
    if (image.w <= 0 || image.h <= 0 || AlphaOf(image.color) == 0xFF) return PixelRect{};
    return PixelRect{image.dst_x, image.dst_y, image.dst_x + image.w, image.dst_y + image.h}.Intersected(
        frame);
  };
  // Compares the middle of the area with the middle of the frame without halving: at 1080 rows, an
  // area from 500 to 560 sums to 1060 and counts as top, one from 900 to 1000 as bottom.
  auto in_top = [&](const PixelRect& a) { return a.Top + a.Bottom < frame_.Height; };
  PixelRect top, bottom;
  for (const ASS_Image* image = images; image != nullptr; image = image->next) {
    const PixelRect a = area_of(*image);
    if (!a.Empty()) (in_top(a) ? top : bottom) = (in_top(a) ? top : bottom).United(a);
  }
  // Areas that overlap are merged, so two blocks never cover the same pixel. A lone area is moved
  // into top, which makes it block 0.
  const bool one_block = top.Empty() || bottom.Empty() || !top.Intersected(bottom).Empty();
  if (one_block) top = top.United(bottom), bottom = {};
  // Top goes first: the drawing loop below relies on block 0 being the top or the only one, and
  // block 1 the bottom.
  for (const PixelRect& a : {top, bottom}) {
    if (a.Empty()) continue;
    PictureBlock& block = out.Blocks.emplace_back();
    block.X = a.Left;
    block.Y = a.Top;
    block.Width = a.Width();
    block.Height = a.Height();
    block.Rgba.assign(block.PixelCount(), 0);
  }
  // Frames of standard definition are BT.601 video, the others BT.709: a colour written for the other
  // matrix is shown as such video shows it.
  const ASS_YCbCrMatrix matrix = handles_->track->YCbCrMatrix;
  const bool high_definition = frame_.Height >= kHighDefinitionRows;
  const bool convert = high_definition ? IsBt601(matrix) : IsBt709(matrix);
  const LumaWeights written = high_definition ? kBt601 : kBt709;
  const LumaWeights shown = high_definition ? kBt709 : kBt601;
  // Each image over what is below it, in libass's order: straight alpha, so each channel is the mean of
  // the two colours weighted by how much each shows.
  for (const ASS_Image* image = images; image != nullptr; image = image->next) {
    const PixelRect a = area_of(*image);
    if (a.Empty()) continue;
    PictureBlock& block = out.Blocks[one_block || in_top(a) ? 0 : 1];
    const AssRgba color = convert ? ThroughOtherMatrix(image->color, written, shown) : image->color;
    const int opacity = 255 - AlphaOf(color);
    const double rgb[3] = {double((color >> 24) & 0xFF), double((color >> 16) & 0xFF),
                           double((color >> 8) & 0xFF)};
    for (int y = a.Top; y < a.Bottom; ++y) {
      // Both row pointers are shifted so that x, a frame column, indexes them directly; the
      // clipped area keeps x inside the bitmap and the block.
      const unsigned char* coverage =
          image->bitmap + static_cast<ptrdiff_t>(y - image->dst_y) * image->stride - image->dst_x;
      uint32_t* row = block.Rgba.data() + static_cast<size_t>(y - block.Y) * block.Width - block.X;
      for (int x = a.Left; x < a.Right; ++x) {
        const double above = coverage[x] * opacity / (255.0 * 255.0);
        // Skipping zero coverage also keeps the division by the combined opacity below away from
        // zero.
        if (above <= 0) continue;
        const uint32_t under = row[x];
        const double below = (under >> 24) / 255.0 * (1 - above);
        const double shown = above + below;
        uint32_t pixel = static_cast<uint32_t>(std::lround(shown * 255)) << 24;
        for (int c = 0; c < 3; ++c) {
          const double was = (under >> (16 - 8 * c)) & 0xFF;
          // Dividing by the combined opacity keeps the colour straight. Coverage 128 of opaque
          // white over an empty pixel gives alpha 128 with channels still 255; over opaque black
          // it gives alpha 255 and channels of 128.
          pixel |= static_cast<uint32_t>(std::lround((rgb[c] * above + was * below) / shown)) << (16 - 8 * c);
        }
        row[x] = pixel;
      }
    }
  }
}

std::vector<AssPicture> AssRenderer::RenderAll() {
  std::vector<AssPicture> pictures;
  for (const auto& [start, end] : Stretches()) {
    AssPicture picture = Render(start, end);
    if (picture.Empty()) continue;
    // The end must meet the next start: pictures that look alike but have a gap between them stay
    // separate, or the text would remain on screen during the gap.
    if (!pictures.empty() && pictures.back().EndMs == start && pictures.back().SameLook(picture)) {
      pictures.back().EndMs = end;
      continue;
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

std::map<std::string, int> AssRenderer::AnimatedEffects() const {
  std::map<std::string, int> effects;
  const ASS_Track* track = handles_->track.get();
  for (int i = 0; i < track->n_events; ++i) {
    if (track->events[i].Text == nullptr) continue;
    const std::string_view text = track->events[i].Text;
    // Collects each effect once per event, so the totals count events and not tags.
    std::vector<std::string_view> found;
    bool in_block = false;
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '{') in_block = true;
      if (text[k] == '}') in_block = false;
      // Only backslashes inside braces start a tag, so "\N" in the text is passed over. The scan
      // moves on one character at a time, which also finds tags nested in another: "\t(\blur3)"
      // counts for both.
      if (!in_block || text[k] != '\\') continue;
      size_t end = k + 1;
      while (end < text.size() && IsLetter(text[end])) ++end;
      // "\kf20" and "\fad(": the letters, then what follows them.
      std::string_view tag = text.substr(k + 1, end - k - 1);
      const char after = end < text.size() ? text[end] : '\0';
      std::string_view effect = EffectOf(tag, after);
      // A name that starts with k but is not known whole, such as "\kx5", is tried again as plain
      // "\k".
      if (effect.empty() && tag.size() > 1 && (tag[0] == 'k' || tag[0] == 'K'))
        effect = EffectOf(tag.substr(0, 1), after);
      if (!effect.empty() && std::find(found.begin(), found.end(), effect) == found.end())
        found.push_back(effect);
    }
    for (const std::string_view effect : found) ++effects[std::string(effect)];
  }
  return effects;
}

// The map's order fixes the order of the list: two events with "\fad" and one with "\t" read "\fad
// in 2 events, \t in 1 event".
std::string AnimatedEffectsWarning(std::string_view name, const std::map<std::string, int>& effects) {
  if (effects.empty()) return {};
  std::string list;
  for (const auto& [effect, events] : effects) {
    if (!list.empty()) list += ", ";
    list += effect + " in " + std::to_string(events) + (events == 1 ? " event" : " events");
  }
  return std::string(name) + ": effects a DVD picture cannot animate (" + list +
         "); each is drawn as it looks halfway through its stretch of time";
}

}  // namespace quilldeck
