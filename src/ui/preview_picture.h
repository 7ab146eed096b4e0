// The preview's pictures: the background for the frame rate, and the bridge between Qt images and the
// renderer's TLinePicture, so that the preview draws its rows with the very code the output uses.
#pragma once

#include <QImage>
#include <QString>

#include "job/conversion_settings.h"
#include "render/line_picture.h"

namespace quilldeck::ui {

// Resource names of the built-in backgrounds.
inline const QString kBuiltInPal = QStringLiteral(":/PreviewPal720x576");
inline const QString kBuiltInNtsc = QStringLiteral(":/PreviewNtsc720x480");

// The background for the settings' frame: the user's picture for that frame when its path names an
// existing file that loads, else the built-in one. Always 720 x frame height in Format_RGB32; a user
// picture of another size is scaled to the frame, so that the rows land where the output puts them.
QImage PreviewBackground(const ConversionSettings& settings);

// A TLinePicture holding the image's pixels (the image is converted to Format_RGB32 first; its pixel
// words 0xFFRRGGBB are the renderer's pixel layout).
TLinePicture PictureFromImage(const QImage& image);
// The picture as an image of its own (deep copy).
QImage ImageFromPicture(const TLinePicture& picture);

// A 16:9 anamorphic frame as a player shows it: stretched to 16:9, here kept as wide and made lower
// (720 x 405), so that squeezed text shows in its true proportions.
QImage AnamorphicDisplay(const QImage& frame);

}  // namespace quilldeck::ui
