/*
 * Paints the windows' small pictures with QPainter at fixed pixel sizes, afresh on each call.
 * Pictures that leave part of their area bare start from a transparent pixmap, while the others
 * cover their whole area themselves. Within a picture the order of drawing matters, because later
 * shapes lie over earlier ones and the painter keeps its pen and brush until they are changed.
 */
#include "ui/window_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quilldeck::ui {
namespace {

constexpr QColor kInk(40, 48, 64);
constexpr QColor kWindowFace(236, 240, 246);
constexpr QColor kTitleBar(60, 100, 170);
constexpr QColor kPanel(150, 170, 200);

// A new QPixmap holds undefined pixels; the fill gives the shapes drawn later a transparent
// ground.
QPixmap Blank(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap Chevron(bool down) {
  QPixmap pixmap = Blank(kImageListSize, kImageListSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Two stacked chevrons read as "move the panel that way".
  for (const qreal y : {7.0, 12.0}) {
    // For y = 7 the downward stroke runs (6, 5), (11, 10), (16, 5); the upward one mirrors it as
    // (6, 10), (11, 5), (16, 10).
    QPainterPath path;
    if (down) {
      path.moveTo(6, y - 2);
      path.lineTo(11, y + 3);
      path.lineTo(16, y - 2);
    } else {
      path.moveTo(6, y + 3);
      path.lineTo(11, y - 2);
      path.lineTo(16, y + 3);
    }
    p.drawPath(path);
  }
  return pixmap;
}

// A little window: a title bar, and below it either a tall settings panel or only a thin strip.
QPixmap SmallWindow(bool full_panel) {
  QPixmap pixmap = Blank(kImageListSize, kImageListSize);
  QPainter p(&pixmap);
  const QRect frame(2, 3, 18, 16);
  p.fillRect(frame, kWindowFace);
  p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 3), kTitleBar);
  // The panel starts at (4, 8) and is 14 wide, two pixels in from the frame's sides; its height of
  // 6 or 2 is the whole difference between the two pictures.
  p.fillRect(QRect(frame.left() + 2, frame.top() + 5, frame.width() - 4, full_panel ? 6 : 2), kPanel);
  p.setPen(kInk);
  // A one-pixel outline covers a pixel more than the rectangle's width and height, so 17 x 15 here
  // edges the full 18 x 16 frame.
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  return pixmap;
}

}  // namespace

QColor ToQColor(Color color) {
  return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QPixmap ImageListPicture(int index) {
  switch (index) {
    case kPictureChevronDown:
      return Chevron(true);
    case kPictureChevronUp:
      return Chevron(false);
    case kPictureWindowCompact:
      return SmallWindow(false);
    // Takes kPictureWindowFull and also an index outside the list.
    default:
      return SmallWindow(true);
  }
}

QIcon ColorSwatch(Color color) {
  QPixmap pixmap(kSwatchWidth, kSwatchHeight);
  pixmap.fill(ToQColor(color));
  QPainter p(&pixmap);
  p.setPen(QColor(0, 0, 0, 140));
  p.drawRect(0, 0, kSwatchWidth - 1, kSwatchHeight - 1);
  return QIcon(pixmap);
}

QIcon ProgramIcon() {
  constexpr int kSize = 64;
  QPixmap pixmap = Blank(kSize, kSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x24, 0x2c));
  p.drawRoundedRect(QRectF(4, 10, 56, 44), 4, 4);
  // Gradient points are in picture coordinates: 13 and 51 are the top and bottom of the rectangle
  // painted with it below.
  QLinearGradient sky(0, 13, 0, 51);
  sky.setColorAt(0, QColor(0x1c, 0x34, 0x70));
  sky.setColorAt(0.6, QColor(0x6e, 0x8c, 0xc8));
  sky.setColorAt(1, QColor(0xfa, 0xbe, 0x82));
  p.setBrush(sky);
  p.drawRect(QRectF(7, 13, 50, 38));
  p.setBrush(QColor(0xff, 0xf6, 0xd2));
  p.drawEllipse(QPointF(42, 26), 4, 4);
  QPainterPath hills;
  hills.moveTo(7, 40);
  hills.quadTo(20, 31, 32, 37);
  hills.quadTo(44, 43, 57, 35);
  // The lower corners match the sky's rectangle, 7 to 57 across and down to 51, so the hills stay
  // inside it.
  hills.lineTo(57, 51);
  hills.lineTo(7, 51);
  hills.closeSubpath();
  p.setBrush(QColor(0x2c, 0x54, 0x28));
  p.drawPath(hills);
  p.setBrush(QColor(0, 0, 0, 216));
  p.drawRect(QRectF(14, 42, 36, 6));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(16, 44, 32, 2));
  QPainterPath quill;
  quill.moveTo(54, 4);
  quill.cubicTo(44, 8, 36, 18, 31, 32);
  quill.lineTo(33, 33);
  quill.cubicTo(39, 21, 47, 12, 58, 7);
  quill.closeSubpath();
  p.setBrush(QColor(0xf4, 0xf0, 0xe6));
  // The earlier shapes had no pen; this one gets an outline and, being last, lies over them.
  p.setPen(QPen(QColor(0x6b, 0x5a, 0x3a), 1));
  p.drawPath(quill);
  return QIcon(pixmap);
}

QPixmap MakerPicture() {
  constexpr int kSize = 81;
  QPixmap pixmap(kSize, kSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kSize);
  sky.setColorAt(0, QColor(40, 70, 140));
  sky.setColorAt(1, QColor(240, 180, 120));
  p.fillRect(pixmap.rect(), sky);
  // A quill across an ink pot.
  p.setBrush(QColor(30, 30, 40));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(22, 54, 30, 22), 4, 4);
  QPainterPath feather;
  feather.moveTo(36, 58);
  feather.cubicTo(44, 36, 56, 18, 72, 8);
  feather.cubicTo(66, 24, 56, 40, 40, 60);
  feather.closeSubpath();
  p.setBrush(QColor(250, 246, 232));
  p.setPen(QPen(QColor(110, 90, 60), 1.2));
  p.drawPath(feather);
  return pixmap;
}

QPixmap DonatePicture() {
  QPixmap pixmap = Blank(65, 33);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, 33);
  face.setColorAt(0, QColor(255, 214, 90));
  face.setColorAt(1, QColor(240, 170, 30));
  p.setBrush(face);
  p.setPen(QPen(QColor(150, 100, 10), 1));
  // Centred on half pixels, the one-pixel pen fills whole pixels and stays within 65 x 33.
  p.drawRoundedRect(QRectF(0.5, 0.5, 64, 32), 10, 10);
  QFont font = p.font();
  font.setBold(true);
  // A size in pixels, unlike one in points, does not change with the screen's resolution.
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(20, 40, 90));
  p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Donate"));
  return pixmap;
}

QPixmap ColorsExamplePicture() {
  constexpr int kSize = 73;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(QColor(0, 0, 255));
  QPainter p(&pixmap);
  // The same three colours twice: as a PC shows them, and shifted as a DVD player that reads the RGB
  // palette as Y Cr Cb would.
  const QColor pc[] = {QColor(255, 255, 255), QColor(0, 0, 0), QColor(128, 128, 128)};
  const QColor dvd[] = {QColor(120, 255, 160), QColor(0, 130, 0), QColor(90, 200, 120)};
  for (int i = 0; i < 3; ++i) {
    // Columns start at x = 6, 27 and 48; the last ends at 67, leaving the same margin of 6 on the
    // right.
    p.fillRect(QRect(6 + i * 21, 8, 19, 24), pc[i]);
    p.fillRect(QRect(6 + i * 21, 41, 19, 24), dvd[i]);
  }
  p.setPen(QColor(255, 255, 255));
  p.drawRect(0, 0, kSize - 1, kSize - 1);
  return pixmap;
}

}  // namespace quilldeck::ui
