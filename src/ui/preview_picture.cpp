/*
 * Supplies the preview's background frame and carries pixels between QImage and TLinePicture. A
 * background comes from the user's file, else the built-in resource, else a plain grey frame, so
 * the caller gets a frame of the expected size. Drawing code copies it into a TLinePicture, draws
 * there and copies the result back.
 */
#include "ui/preview_picture.h"

#include <QFileInfo>
#include <cstring>

#include "render/frame_geometry.h"

namespace quilldeck::ui {
namespace {

QImage LoadFrameImage(const QString& path, int height) {
  QImage image(path);
  // The null image tells PreviewBackground to try its next choice.
  if (image.isNull()) return {};
  if (image.width() != kFrameWidth || image.height() != height) {
    image = image.scaled(kFrameWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage PreviewBackground(const ConversionSettings& settings) {
  const bool pal = settings.IsPal();
  const int height = FrameHeightForFps(settings.FpsText());
  const QString user_path = QString::fromStdString(pal ? settings.ImagePALPath : settings.ImageNTSCPath);
  if (!user_path.isEmpty() && QFileInfo(user_path).isFile()) {
    QImage image = LoadFrameImage(user_path, height);
    // A file that exists but does not load as a picture falls through to the built-in background.
    if (!image.isNull()) return image;
  }
  QImage image = LoadFrameImage(pal ? kBuiltInPal : kBuiltInNtsc, height);
  if (image.isNull()) {
    // Only a build without its resources gets here; a grey frame still shows the rows.
    image = QImage(kFrameWidth, height, QImage::Format_RGB32);
    image.fill(QColor(96, 96, 96));
  }
  return image;
}

TLinePicture PictureFromImage(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  TLinePicture picture;
  picture.Resize(image.width(), image.height());
  const size_t row_bytes = static_cast<size_t>(image.width()) * sizeof(Pixel);
  // Copying row by row lets each type keep its own row spacing.
  for (int y = 0; y < image.height(); ++y) std::memcpy(picture.Row(y), image.constScanLine(y), row_bytes);
  return picture;
}

QImage ImageFromPicture(const TLinePicture& picture) {
  QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
  // Qt wants the fourth byte of an RGB32 pixel at 0xFF; the renderer leaves it undefined.
  constexpr Pixel kOpaque = 0xFF000000u;
  for (int y = 0; y < picture.Height; ++y) {
    auto* out = reinterpret_cast<Pixel*>(image.scanLine(y));
    const Pixel* in = picture.Row(y);
    for (int x = 0; x < picture.Width; ++x) out[x] = in[x] | kOpaque;
  }
  return image;
}

QImage AnamorphicDisplay(const QImage& frame) {
  constexpr int kWide = 16, kHigh = 9;
  // The height comes from the width alone, so frames of 576 and 480 rows both become 720 * 9 / 16
  // = 405 high. Multiplying first keeps the integer division exact here.
  return frame.scaled(frame.width(), frame.width() * kHigh / kWide, Qt::IgnoreAspectRatio,
                      Qt::SmoothTransformation);
}

}  // namespace quilldeck::ui
