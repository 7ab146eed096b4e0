/*
 * Builds the Blu-ray preview by blending a rendered line into a stretched background. THdRenderer
 * delivers blocks with two values per pixel: Body says how strongly the pixel covers the
 * background, and Fill says where its colour lies between outline and text. Each visible pixel
 * gets its colour from Fill and is then mixed over the frame by Body. The result is a new image;
 * the caller's background is left as it was.
 */
#include "ui/hd_preview.h"

#include <algorithm>

#include "bluray/bluray_run.h"
#include "render/hd_renderer.h"

namespace quilldeck::ui {
namespace {

// `weight` of 255 parts of b, the rest of a.
Color Mix(Color a, Color b, int weight) {
  // The 127 rounds to the nearest value: from 0 to 100 at weight 127 gives 12827 / 255 = 50, where
  // plain division would give 49. Weights 0 and 255 return a and b exactly.
  const auto channel = [weight](int x, int y) { return (x * (255 - weight) + y * weight + 127) / 255; };
  return MakeColor(channel(RedOf(a), RedOf(b)), channel(GreenOf(a), GreenOf(b)),
                   channel(BlueOf(a), BlueOf(b)));
}

// The colour of a pixel that is `fill` parts of 255 text, the rest outline: outline to edge over the
// first half, edge to text over the second, as the stream's palette holds them.
Color CoverageColor(const ConversionSettings& settings, int fill) {
  const Color text = settings.ColorText.Selected();
  const Color outline = settings.ColorOutline.Selected();
  const Color edge = settings.ColorAntialias.Selected();
  // Fill 0 gives pure outline and 255 gives weight 255, pure text. The halves meet at the edge
  // colour: 127 is 254 parts edge, and 128 is edge with 1 part text.
  return fill <= 127 ? Mix(outline, edge, fill * 2) : Mix(edge, text, (fill - 128) * 2 + 1);
}

}  // namespace

QSize HdFrameSize(int lines) {
  const bluray::VideoFormat video = bluray::VideoFormatFor(lines, bluray::FrameRate::k25);
  return {video.Width, video.Height};
}

QImage HdPreviewPicture(const QImage& background, Renderer& line_renderer, const TSubtitleLine& line,
                        LinePlacement placement, const ConversionSettings& settings) {
  const QSize frame = HdFrameSize(settings.Resolution);
  // RGB32 is required because the loop below writes the scan lines as QRgb words.
  QImage picture = background.scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
  THdRenderer renderer(frame.width(), frame.height());
  PlacedPicture drawn;
  renderer.Render(line_renderer, line, placement, settings, drawn);
  for (const PictureBlock& block : drawn.Blocks) {
    for (int y = 0; y < block.Height; ++y) {
      const int frame_y = block.Y + y;
      // Blocks may reach past the frame; rows outside it are skipped here and columns below, which
      // keeps the writes inside the image.
      if (frame_y < 0 || frame_y >= frame.height()) continue;
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(frame_y));
      for (int x = 0; x < block.Width; ++x) {
        const int frame_x = block.X + x;
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(block.Width) + static_cast<size_t>(x);
        const int alpha = block.Body[i];
        if (alpha == 0 || frame_x < 0 || frame_x >= frame.width()) continue;
        const Color ink = CoverageColor(settings, block.Fill[i]);
        const QRgb under = row[frame_x];
        // For example 200 below, 0 above and alpha 128 give (25400 + 127) / 255 = 100.
        const auto over = [alpha](int below, int above) {
          return (below * (255 - alpha) + above * alpha + 127) / 255;
        };
        row[frame_x] = qRgb(over(qRed(under), RedOf(ink)), over(qGreen(under), GreenOf(ink)),
                            over(qBlue(under), BlueOf(ink)));
      }
    }
  }
  return picture;
}

}  // namespace quilldeck::ui
