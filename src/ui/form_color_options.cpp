#include "ui/form_color_options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "job/conversion_settings.h"
#include "ui/visit_url.h"
#include "ui/web_links.h"
#include "ui/window_pictures.h"

namespace quilldeck::ui {
namespace {

constexpr int kClientWidth = 504;
constexpr int kClientHeight = 597;
constexpr int kHeadingPixelHeight = 16;
constexpr int kMethodCount = 4;

}  // namespace

QString TFormColorOptions::DescriptionText(int method) {
  switch (method) {
    case kMethodPc:
      return QStringLiteral(
          "RGB palette is generated. Standard vobsub. This solution will not display the correct colors on "
          "the most of the dvd devices that support IDX/SUB subtitles");
    case kMethodDvd:
      return QStringLiteral(
          "YCRCB palette is generated. This solution works on well on standalone DVD devices that support "
          "IDX/SUB but does not render correctly the colors on PC. In order to watch the subtitles on PC "
          "enable poligonize on directvobsub filter.");
    case kMethodPcDvd:
      return QStringLiteral("Both palettes are being generated. Most recommended solution at this time. ");
    case kMethodPcDvdSafe:
      return QStringLiteral(
          "Hybrid palette is generated. Since RGB and YCRCB have some similar colors, an palette that is "
          "indipendent from RGB/YCRCB can be found. This solution offers strange colors and you might "
          "notice a small color difference playing the subtitles from PC to DVD.");
    default:
      return {};
  }
}

QString TFormColorOptions::InfoText() {
  return QStringLiteral(
      "Some DVD Devices may want the original IFO in order to get correct colors! In this case use the "
      "'PC + DVD By using two palettes' and download the ifo below. Further instuctions will be generated "
      "on the Quilldeck_Help_File.txt");
}

TFormColorOptions::TFormColorOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Color options"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  GroupBoxSelectMethod = new QGroupBox(QStringLiteral("Select Method"), this);
  GroupBoxSelectMethod->setGeometry(8, 8, kClientWidth - 16, 426);

  auto* colors_label = new QLabel(QStringLiteral("Colors Example"), GroupBoxSelectMethod);
  colors_label->move(12, 24);
  colors_label->adjustSize();
  colors = new QLabel(GroupBoxSelectMethod);
  colors->setPixmap(ColorsExamplePicture());
  colors->setGeometry(12, 42, 73, 73);

  auto* heading = new QLabel(QStringLiteral("I want to use the vobsub on :"), GroupBoxSelectMethod);
  QFont heading_font = heading->font();
  heading_font.setBold(true);
  heading_font.setPixelSize(kHeadingPixelHeight);
  heading->setFont(heading_font);
  heading->setStyleSheet(QStringLiteral("color: red;"));
  heading->move(116, 22);
  heading->adjustSize();

  auto* group = new QButtonGroup(this);
  const auto captions = MethodCaptions();
  // Each option with its description under it; the descriptions differ much in length.
  constexpr int kOptionTop[kMethodCount] = {56, 146, 250, 314};
  constexpr int kDescriptionHeight[kMethodCount] = {64, 78, 36, 90};
  for (int method = 0; method < kMethodCount; ++method) {
    auto* button = new QRadioButton(QString::fromUtf8(captions[method].data(), captions[method].size()),
                                    GroupBoxSelectMethod);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->move(100, kOptionTop[method]);
    button->adjustSize();
    group->addButton(button, method);
    buttons_[method] = button;

    auto* description = new QLabel(DescriptionText(method), GroupBoxSelectMethod);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setGeometry(120, kOptionTop[method] + 22, GroupBoxSelectMethod->width() - 132,
                             kDescriptionHeight[method]);
  }
  RadioButtonPC = buttons_[kMethodPc];
  RadioButtonDVD = buttons_[kMethodDvd];
  RadioButtonPCDVD = buttons_[kMethodPcDvd];
  RadioButtonPCDVDSafe = buttons_[kMethodPcDvdSafe];
  RadioButtonPCDVD->setChecked(true);

  GroupBoxInfo = new QGroupBox(QStringLiteral("Info"), this);
  GroupBoxInfo->setGeometry(8, 440, kClientWidth - 16, 104);
  auto* info = new QLabel(InfoText(), GroupBoxInfo);
  info->setWordWrap(true);
  info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info->setGeometry(12, 22, GroupBoxInfo->width() - 24, 74);

  BitBtnDownloadIfo = new QPushButton(QStringLiteral("Download Ifo"), this);
  BitBtnDownloadIfo->setGeometry(8, 554, 130, 32);
  BitBtnClose = new QPushButton(QStringLiteral("Close"), this);
  BitBtnClose->setGeometry(kClientWidth - 8 - 110, 554, 110, 32);
  BitBtnClose->setDefault(true);
  CheckBoxWrapRows = new QCheckBox(QStringLiteral("Wrap long rows"), this);
  CheckBoxWrapRows->setToolTip(
      QStringLiteral("Break a row too wide for the frame into balanced rows instead of refusing it"));
  CheckBoxWrapRows->setGeometry(150, 559, 220, 22);

  connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit methodChanged(id);
  });
  connect(BitBtnClose, &QPushButton::clicked, this, &TFormColorOptions::BitBtnCloseClick);
  connect(CheckBoxWrapRows, &QCheckBox::toggled, this, &TFormColorOptions::wrapRowsChanged);
  connect(BitBtnDownloadIfo, &QPushButton::clicked, this, &TFormColorOptions::BitBtnDownloadIfoClick);
}

int TFormColorOptions::Method() const {
  for (int method = 0; method < kMethodCount; ++method) {
    if (buttons_[method]->isChecked()) return method;
  }
  return kMethodNone;
}

void TFormColorOptions::SetMethod(int method) {
  if (method >= 0 && method < kMethodCount) buttons_[method]->setChecked(true);
}

void TFormColorOptions::SetWrapRows(bool wrap) {
  const QSignalBlocker quiet(CheckBoxWrapRows);
  CheckBoxWrapRows->setChecked(wrap);
}

void TFormColorOptions::BitBtnCloseClick() {
  emit refreshColorBoxes();
  accept();
}

void TFormColorOptions::BitBtnDownloadIfoClick() {
  TVisitURL::VisitURL(IfoArchiveUrl());
}

}  // namespace quilldeck::ui
