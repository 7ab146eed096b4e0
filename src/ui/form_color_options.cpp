/*
 * Builds the dialog for the colour method, the DVD, output and reading options, and carries their
 * values between widgets and settings. The widgets themselves hold the state: getters read them on
 * demand and setters write into them. A change goes out as a signal, most of them without the new
 * value, and the main window then fetches it through TakeDvdOptions, TolerantReader or Encoding.
 * ShowDvdOptions and SetWrapRows change widgets silently, while SetMethod and SetReading signal
 * when they change something, so code that shows settings has to expect those signals.
 */
#include "ui/form_color_options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "job/conversion_settings.h"
#include "ui/visit_url.h"
#include "ui/web_addresses.h"
#include "ui/window_pictures.h"

namespace quilldeck::ui {
namespace {

// Two columns, so that the dialog is no taller than the main window at its smallest: the methods and
// the info box on the left; the reading options, the options for DVD authors and the buttons on the
// right.
constexpr int kLeftWidth = 504;
// The left boxes start at 8 and are 504 - 16 = 488 wide, so they end at 496 and leave 8 pixels
// before this column.
constexpr int kRightLeft = kLeftWidth;
constexpr int kRightWidth = 264;
constexpr int kClientWidth = kRightLeft + kRightWidth + 8;
constexpr int kReadingTop = 8;
constexpr int kReadingHeight = 112;
// Each box in the right column starts 6 pixels under the one above: 8 + 112 + 6 = 126 here, then
// 126 + 96 + 6 = 228 for the output box. Changing one height moves all the boxes below it.
constexpr int kDvdTop = kReadingTop + kReadingHeight + 6;
constexpr int kDvdHeight = 96;
constexpr int kOutputTop = kDvdTop + kDvdHeight + 6;
constexpr int kOutputHeight = 90;
constexpr int kClientHeight = 552;
// Counted from the bottom: 552 - 8 - 32 = 512. The buttons end at 544, level with the info box on
// the left (440 + 104).
constexpr int kButtonsTop = kClientHeight - 8 - 32;
constexpr int kHeadingPixelHeight = 16;
// Must equal the size of buttons_ in the header, and the kMethod constants must run from 0 to one
// less, because loops use the method as an index.
constexpr int kMethodCount = 4;

}  // namespace

// A method outside the four cases gives an empty text instead of failing.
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
  GroupBoxSelectMethod->setGeometry(8, 8, kLeftWidth - 16, 426);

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

  // The group makes the four buttons exclusive. Each button's id is its method number, so
  // idToggled delivers the method directly.
  auto* group = new QButtonGroup(this);
  const auto captions = MethodCaptions();
  // Each option with its description under it; the descriptions differ much in length.
  constexpr int kOptionTop[kMethodCount] = {56, 146, 250, 314};
  // A description starts 22 pixels below its option and must end before the next: 56 + 22 + 64 =
  // 142 is above 146, and the last ends at 314 + 22 + 90 = 426, exactly the height of the group
  // box. A longer text needs both arrays adjusted.
  constexpr int kDescriptionHeight[kMethodCount] = {64, 78, 36, 90};
  for (int method = 0; method < kMethodCount; ++method) {
    // The length is passed along, so the caption need not end in a null character.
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
    // The width is 488 - 132 = 356, so the text runs from 120 to 476 and keeps 12 pixels from the
    // box's right edge.
    description->setGeometry(120, kOptionTop[method] + 22, GroupBoxSelectMethod->width() - 132,
                             kDescriptionHeight[method]);
  }
  // Named pointers to the same four buttons; the array serves access by number.
  RadioButtonPC = buttons_[kMethodPc];
  RadioButtonDVD = buttons_[kMethodDvd];
  RadioButtonPCDVD = buttons_[kMethodPcDvd];
  RadioButtonPCDVDSafe = buttons_[kMethodPcDvdSafe];
  // Selected before the group is connected below, so this first choice emits no methodChanged. The
  // main window reads it through Method() after construction.
  RadioButtonPCDVD->setChecked(true);

  GroupBoxInfo = new QGroupBox(QStringLiteral("Info"), this);
  GroupBoxInfo->setGeometry(8, 440, kLeftWidth - 16, 104);
  auto* info = new QLabel(InfoText(), GroupBoxInfo);
  info->setWordWrap(true);
  info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info->setGeometry(12, 22, GroupBoxInfo->width() - 24, 74);

  GroupBoxDvd = new QGroupBox(QStringLiteral("For DVD authors"), this);
  GroupBoxDvd->setGeometry(kRightLeft, kDvdTop, kRightWidth, kDvdHeight);
  // Connects clicked and not toggled: setChecked does not emit clicked, which is what lets
  // ShowDvdOptions set these boxes without a signal. GroupBoxDvd must exist before the first call.
  const auto add_check_box = [this](const char* caption, const char* tip, int top) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), GroupBoxDvd);
    box->setToolTip(QString::fromUtf8(tip));
    box->move(12, top);
    box->adjustSize();
    connect(box, &QCheckBox::clicked, this, &TFormColorOptions::dvdOptionsChanged);
    return box;
  };
  CheckBoxForced = add_check_box("Forced subtitles", "Shown even with subtitles switched off", 22);
  CheckBoxAnamorphic =
      add_check_box("16:9 anamorphic picture", "Text drawn 3/4 as wide, to look right once stretched", 46);
  CheckBoxPaletteFile =
      add_check_box("Palette file for dvdauthor", "Writes NAME.palette.yuv beside the pair", 70);

  GroupBoxOutput = new QGroupBox(QStringLiteral("Output"), this);
  GroupBoxOutput->setGeometry(kRightLeft, kOutputTop, kRightWidth, kOutputHeight);
  auto* format_label = new QLabel(QStringLiteral("Format:"), GroupBoxOutput);
  format_label->move(12, 29);
  format_label->adjustSize();
  ComboBoxOutputFormat = new QComboBox(GroupBoxOutput);
  // The row number is stored as OutputFormat and used to show it again, so the order of these rows
  // must match the kOutput constants.
  ComboBoxOutputFormat->addItems({QStringLiteral("VobSub pair (.idx/.sub)"),
                                  QStringLiteral("Blu-ray SUP (.sup)"),
                                  QStringLiteral("BDN XML + PNG (.bdn)")});
  ComboBoxOutputFormat->setGeometry(92, 24, kRightWidth - 104, 26);
  auto* resolution_label = new QLabel(QStringLiteral("Frame:"), GroupBoxOutput);
  resolution_label->move(12, 60);
  resolution_label->adjustSize();
  ComboBoxResolution = new QComboBox(GroupBoxOutput);
  // The line count travels as the row's data. Settings are matched by that number and not by row,
  // so the list may be reordered freely.
  for (const int lines : kResolutionList)
    ComboBoxResolution->addItem(QStringLiteral("Blu-ray %1 lines").arg(lines), lines);
  ComboBoxResolution->setToolTip(
      QStringLiteral("Sizes, offsets and outline are given for the 576-line frame and scale with it"));
  ComboBoxResolution->setGeometry(92, 55, kRightWidth - 104, 26);
  // The frame only matters to the Blu-ray formats.
  ComboBoxResolution->setEnabled(false);
  // Only the user's own choices signal: ShowDvdOptions sets the lists without a word.
  connect(ComboBoxOutputFormat, &QComboBox::activated, this, [this] {
    ComboBoxResolution->setEnabled(ComboBoxOutputFormat->currentIndex() != kOutputVobSub);
    emit dvdOptionsChanged();
  });
  connect(ComboBoxResolution, &QComboBox::activated, this, &TFormColorOptions::dvdOptionsChanged);

  BitBtnDownloadIfo = new QPushButton(QStringLiteral("Download Ifo"), this);
  BitBtnDownloadIfo->setGeometry(kRightLeft, kButtonsTop, 126, 32);
  BitBtnClose = new QPushButton(QStringLiteral("Close"), this);
  BitBtnClose->setGeometry(kRightLeft + kRightWidth - 126, kButtonsTop, 126, 32);
  // The Enter key presses Close, and so also refills the main window's colour lists.
  BitBtnClose->setDefault(true);

  GroupBoxReading = new QGroupBox(QStringLiteral("Subtitle files"), this);
  GroupBoxReading->setGeometry(kRightLeft, kReadingTop, kRightWidth, kReadingHeight);
  CheckBoxReadRealWorldFiles =
      new QCheckBox(QStringLiteral("Read real-world subtitle files"), GroupBoxReading);
  CheckBoxReadRealWorldFiles->setToolTip(
      QStringLiteral("Any encoding, WebVTT, loose timing lines and markup; skipped subtitles are reported"));
  CheckBoxReadRealWorldFiles->move(12, 24);
  CheckBoxReadRealWorldFiles->adjustSize();
  auto* encoding_label = new QLabel(QStringLiteral("Encoding:"), GroupBoxReading);
  encoding_label->move(12, 55);
  encoding_label->adjustSize();
  ComboBoxEncoding = new QComboBox(GroupBoxReading);
  // Editable, so a name missing from the list can be typed. Each keystroke changes the current
  // text and emits readingChanged, so listeners also see half-typed names.
  ComboBoxEncoding->setEditable(true);
  // The empty first row is the current one after filling, so the dialog starts with no encoding
  // chosen; picking it later returns to that state.
  ComboBoxEncoding->addItems(
      {QString(), QStringLiteral("UTF-8"), QStringLiteral("windows-1250"), QStringLiteral("windows-1251"),
       QStringLiteral("windows-1252"), QStringLiteral("windows-1253"), QStringLiteral("windows-1254"),
       QStringLiteral("windows-1255"), QStringLiteral("windows-1256"), QStringLiteral("windows-1257"),
       QStringLiteral("windows-1258"), QStringLiteral("windows-874"), QStringLiteral("GBK"),
       QStringLiteral("Big5"), QStringLiteral("Shift_JIS"), QStringLiteral("windows-949"),
       QStringLiteral("KOI8-R")});
  // The line edit exists only because setEditable came first; on a combo box that is not editable
  // lineEdit() returns null.
  ComboBoxEncoding->lineEdit()->setPlaceholderText(QStringLiteral("found from the file"));
  ComboBoxEncoding->setGeometry(82, 50, GroupBoxReading->width() - 94, 26);
  CheckBoxWrapRows = new QCheckBox(QStringLiteral("Wrap long rows"), GroupBoxReading);
  CheckBoxWrapRows->setToolTip(
      QStringLiteral("Break a row too wide for the frame into balanced rows instead of refusing it"));
  CheckBoxWrapRows->move(12, 84);
  CheckBoxWrapRows->adjustSize();
  // The encoding only matters to the tolerant reader.
  ComboBoxEncoding->setEnabled(false);
  // toggled also fires when code changes the box, so SetReading passes through here too.
  connect(CheckBoxReadRealWorldFiles, &QCheckBox::toggled, this, [this](bool on) {
    ComboBoxEncoding->setEnabled(on);
    emit readingChanged();
  });
  connect(ComboBoxEncoding, &QComboBox::currentTextChanged, this, [this] { emit readingChanged(); });

  // Moving from one option to another toggles two buttons, the old one off and the new one on.
  // Passing on only the checked one gives a single methodChanged for each choice.
  connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit methodChanged(id);
  });
  connect(BitBtnClose, &QPushButton::clicked, this, &TFormColorOptions::BitBtnCloseClick);
  connect(CheckBoxWrapRows, &QCheckBox::toggled, this, &TFormColorOptions::wrapRowsChanged);
  connect(BitBtnDownloadIfo, &QPushButton::clicked, this, &TFormColorOptions::BitBtnDownloadIfoClick);
}

// The exclusive group keeps one button checked from the constructor on, so kMethodNone is only a
// fallback.
int TFormColorOptions::Method() const {
  for (int method = 0; method < kMethodCount; ++method) {
    if (buttons_[method]->isChecked()) return method;
  }
  return kMethodNone;
}

// The range check keeps a number from the settings, such as 4 or -1, from indexing past buttons_.
// Choosing a different button emits methodChanged through the group; choosing the one already
// selected emits nothing.
void TFormColorOptions::SetMethod(int method) {
  if (method >= 0 && method < kMethodCount) buttons_[method]->setChecked(true);
}

void TFormColorOptions::SetWrapRows(bool wrap) {
  // The box is connected by toggled, which setChecked would fire, and the main window would then
  // redraw and check the loaded lines again. The blocker lasts until the end of this function.
  const QSignalBlocker quiet(CheckBoxWrapRows);
  CheckBoxWrapRows->setChecked(wrap);
}

// The silence matters: the main window answers dvdOptionsChanged by calling TakeDvdOptions on its
// settings. A signal after the first box would copy the old state of the remaining widgets over
// the values still to be shown.
void TFormColorOptions::ShowDvdOptions(const ConversionSettings& settings) {
  CheckBoxForced->setChecked(settings.Forced);
  CheckBoxAnamorphic->setChecked(settings.Anamorphic);
  CheckBoxPaletteFile->setChecked(settings.PaletteFile);
  ComboBoxOutputFormat->setCurrentIndex(settings.OutputFormat);
  // A resolution that is not in the list gives -1 from findData, which leaves no row selected.
  ComboBoxResolution->setCurrentIndex(ComboBoxResolution->findData(settings.Resolution));
  // Repeats the rule of the activated handler, because setCurrentIndex does not emit activated.
  ComboBoxResolution->setEnabled(settings.OutputFormat != kOutputVobSub);
}

// Writes only the fields this dialog shows for DVD and output; the rest of the settings stay as
// they were.
void TFormColorOptions::TakeDvdOptions(ConversionSettings& settings) const {
  settings.Forced = CheckBoxForced->isChecked();
  settings.Anamorphic = CheckBoxAnamorphic->isChecked();
  settings.PaletteFile = CheckBoxPaletteFile->isChecked();
  settings.OutputFormat = ComboBoxOutputFormat->currentIndex();
  // With no row selected the data is invalid and the settings keep their resolution. Without the
  // check toInt would store 0.
  if (const QVariant lines = ComboBoxResolution->currentData(); lines.isValid())
    settings.Resolution = lines.toInt();
}

bool TFormColorOptions::TolerantReader() const {
  return CheckBoxReadRealWorldFiles->isChecked();
}

// Trimmed, so blanks typed around a name do not become part of it, and a text of blanks alone
// counts as none.
QString TFormColorOptions::Encoding() const {
  return ComboBoxEncoding->currentText().trimmed();
}

// May emit readingChanged twice. The first, from the check box, comes while the combo box still
// holds the old encoding; the second, from setCurrentText, comes with both values in place. A
// caller whose settings are updated by that signal must therefore pass its own copy of the
// encoding, not a reference into them.
void TFormColorOptions::SetReading(bool tolerant, const QString& encoding) {
  CheckBoxReadRealWorldFiles->setChecked(tolerant);
  ComboBoxEncoding->setEnabled(tolerant);
  ComboBoxEncoding->setCurrentText(encoding);
}

// The listener runs inside the emit, so the colour lists are refilled before accept hides the
// dialog.
void TFormColorOptions::BitBtnCloseClick() {
  emit refreshColorBoxes();
  accept();
}

// Neither accepts nor rejects, so the dialog stays open.
void TFormColorOptions::BitBtnDownloadIfoClick() {
  TVisitURL::VisitURL(IfoArchiveUrl());
}

}  // namespace quilldeck::ui
