// The small pictures of the windows, drawn in code so that they scale with nothing and need no files.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "job/conversion_settings.h"

namespace quilldeck::ui {

inline constexpr int kImageListSize = 22;

// The main window's image list: 0 a chevron down, 1 a chevron up, 2 a window with its settings
// hidden, 3 a window with its settings shown.
enum ImageListIndex : int {
  kPictureChevronDown = 0,
  kPictureChevronUp = 1,
  kPictureWindowCompact = 2,
  kPictureWindowFull = 3,
};
QPixmap ImageListPicture(int index);

// A colour-list entry: a swatch of 40 x 20 pixels.
inline constexpr int kSwatchWidth = 40;
inline constexpr int kSwatchHeight = 20;
QIcon ColorSwatch(Color color);
QColor ToQColor(Color color);

// The window icon, drawn like resources/quilldeck.svg (Qt here reads no SVG without an extra plugin).
QIcon ProgramIcon();

QPixmap MakerPicture();          // 81 x 81, the about box's portrait of the maker
QPixmap DonatePicture();         // 65 x 33
QPixmap ColorsExamplePicture();  // 73 x 73, the colour options dialog's sample

}  // namespace quilldeck::ui
