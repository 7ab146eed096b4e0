/*
 * Builds a fixed-size dialog that describes the program, shows its usage text and leads to its web
 * pages. The constructor creates the child widgets at absolute pixel positions, connects the
 * clickable ones to their handlers and calls FormCreate last, which fills the two text widgets
 * from InfoText and UsageText. Those two are static and join their lines with CR LF, so the texts
 * can be read without a window. Each click handler fetches one address and passes it to
 * TVisitURL::VisitURL.
 */
#include "ui/form_about.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "ui/clickable_label.h"
#include "ui/visit_url.h"
#include "ui/web_addresses.h"
#include "ui/window_pictures.h"

namespace quilldeck::ui {
namespace {

// There is no layout manager: every position below is a plain pixel count inside this fixed area.
// The lowest buttons end at 490 + 28 = 518, which leaves 7 pixels under them.
constexpr int kClientWidth = 687;
constexpr int kClientHeight = 525;
constexpr int kHeaderPixelHeight = 21;
// A count of hyphens in UsageText's separator rows, not a width in pixels.
constexpr int kRuleLength = 107;
// InfoText and UsageText join with this and FormCreate replaces it, so all three must go on using
// the same constant.
const QString kLineEnd = QStringLiteral("\r\n");

// The parent owns the returned button and deletes it; callers keep the pointer only for
// connecting.
QPushButton* Button(QWidget* parent, const QString& caption, QRect place) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(place);
  return button;
}

// The label is sized once, to its text. The bold font has to be set before adjustSize, because
// bold text is wider and would be cut off at the plain width.
QLabel* Label(QWidget* parent, const QString& text, QPoint at, bool bold = false) {
  auto* label = new QLabel(text, parent);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  label->move(at);
  label->adjustSize();
  return label;
}

}  // namespace

// Five lines joined by four line ends, with none after the last. The host comes from the same call
// that the picture's click opens, so the printed address and the opened one agree.
QString TFormAbout::InfoText() {
  return QStringList{
      "Quilldeck convert's txt subtitles into Vobsubs (IDX/SUB) in order to put them in a DVD Device Player",
      "that supports vobsub subtitles.",
      "Official web site : " + WebHost(),
      "Please post your suggestions in the forum of the web site.",
      "Important Update : Quilldeck is a standalone application. (The earlier companion program is no "
      "longer used.)",
  }
      .join(kLineEnd);
}

// A comma ends a line of the text; neighbouring literals without a comma between them are one line
// that is merely split in the source. A comma added or lost there changes the rows the user sees.
QString TFormAbout::UsageText() {
  const QString rule(kRuleLength, QLatin1Char('-'));
  return QStringList{
      "Usage : ",
      "1) Just load your srt.",
      "At this stage the program looks the width of every textual subtitle in order to fit it on the "
      "video screen.",
      "2) If the srt loads correctly then choose the correct fps and press \"Generate VobSub\". ",
      "Otherwise try to edit the srt or just pick a smaller font size. ",
      "3) Further informations will be Generated in an txt file. Just read them !",
      rule,
      "How to convert multiple vobsub files at once.",
      "From the 3.3 version and up Quilldeck support's batch mode. ",
      "You can use it like this. ",
      "1)Load your first subtitle by pressing \"Load srt\"",
      "2)Now Quilldeck checks the subtitles, if everything goes ok it will be loaded on Quilldeck "
      "correctly, ",
      "if not just try to select a smaller font size or try to edit your subtitle with notepad in order "
      "to ",
      "make the subtitles shorter. ",
      "3)Select fps,colors etc ... and when you finish press \"Add to Batch\" select an output file like "
      "\"MyBatch\" ",
      "4)Now Load your second subtitle by pressing \"Load srt\" ... (Repeat the steps 1,2,3). ",
      "Different subtitles can have different options like size,color...",
      "5)After loading all the subtitles you wanted and adding them on MyBatch close Quilldeck.",
      "6)Find the \"MyBatch.bat\" file and run it by double-clicking it.",
      "7)You are done !",
      rule,
      "*Tip : If your vobsub file does not shows up at your movie all just try to move the subtitle upper",
  }
      .join(kLineEnd);
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Box"));
  // CustomizeWindowHint drops the default title bar buttons, so each wanted one is named. Maximize
  // is left out, as the size is fixed.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  LabelHeader = new QLabel(QStringLiteral("Quilldeck ver. 4.3"), this);
  QFont header_font = LabelHeader->font();
  header_font.setBold(true);
  header_font.setPixelSize(kHeaderPixelHeight);
  LabelHeader->setFont(header_font);
  LabelHeader->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The label spans the whole client width, so centring its text centres it in the window whatever
  // the font's width.
  LabelHeader->setGeometry(0, 6, kClientWidth, 30);

  // The header label covers y 6 to 36 across the full width and so overlaps the top of this
  // picture. Created later, the picture lies above the header and receives the clicks there.
  ImageBrenholt = new ClickableLabel(this);
  ImageBrenholt->setPixmap(MakerPicture());
  ImageBrenholt->setGeometry(10, 10, 81, 81);

  Label(this, QStringLiteral("Made by :"), QPoint(104, 50));
  LabelMadeByBrenholt = new ClickableLabel(this);
  LabelMadeByBrenholt->setText(QStringLiteral("Brenholt"));
  QFont link_font = LabelMadeByBrenholt->font();
  link_font.setBold(true);
  link_font.setUnderline(true);
  LabelMadeByBrenholt->setFont(link_font);
  LabelMadeByBrenholt->setStyleSheet(QStringLiteral("color: blue;"));
  LabelMadeByBrenholt->move(168, 50);
  LabelMadeByBrenholt->adjustSize();

  LabelInfo = new QLabel(this);
  // Five long lines: a smaller face lets them run the whole width under the picture.
  QFont info_font = LabelInfo->font();
  info_font.setPixelSize(11);
  LabelInfo->setFont(info_font);
  LabelInfo->setGeometry(10, 94, kClientWidth - 20, 72);
  LabelInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  MemoInfo = new QPlainTextEdit(this);
  MemoInfo->setReadOnly(true);
  MemoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Integer division gives (687 - 640) / 2 = 23 pixels on the left and 24 on the right. The top,
  // 168, follows the info label, which ends at 94 + 72 = 166.
  MemoInfo->setGeometry((kClientWidth - 640) / 2, 168, 640, 250);

  Label(this, QStringLiteral("Special Thanks to:"), QPoint(24, 420));
  Label(this, QStringLiteral("Everyone who sent the subtitles that broke the early versions"),
        QPoint(40, 436), true);
  Label(this, QStringLiteral("The authors of the DVD sub-picture notes that made the encoder possible"),
        QPoint(40, 452), true);
  Label(this, QStringLiteral("The people behind Qt, FreeType, HarfBuzz and FriBidi"), QPoint(40, 468), true);

  // The four buttons stand 6 pixels apart: 16 + 140 + 6 = 162, 162 + 170 + 6 = 338, 338 + 120 + 6
  // = 464. A wider caption means moving every button to its right.
  BitBtnQuilldeckHome = Button(this, QStringLiteral("Quilldeck homepage"), QRect(16, 490, 140, 28));
  BitBtnStackweave = Button(this, QStringLiteral("Mux Vobsubs [Stackweave]"), QRect(162, 490, 170, 28));
  BitBtnDocumentation = Button(this, QStringLiteral("Documentation"), QRect(338, 490, 120, 28));
  BitBtnCheckForUpdates = Button(this, QStringLiteral("Check for updates"), QRect(464, 490, 130, 28));

  ImageDonate = new ClickableLabel(this);
  ImageDonate->setPixmap(DonatePicture());
  // Placed from the bottom right corner: x = 687 - 75 = 612 and y = 525 - 41 = 484, clear of the
  // last button, which ends at 594.
  ImageDonate->setGeometry(kClientWidth - 65 - 10, kClientHeight - 33 - 8, 65, 33);

  connect(ImageBrenholt, &ClickableLabel::clicked, this, &TFormAbout::ImageBrenholtClick);
  connect(LabelMadeByBrenholt, &ClickableLabel::clicked, this, &TFormAbout::LabelMadeByBrenholtClick);
  connect(BitBtnQuilldeckHome, &QPushButton::clicked, this, &TFormAbout::BitBtnQuilldeckHomeClick);
  connect(BitBtnCheckForUpdates, &QPushButton::clicked, this, &TFormAbout::BitBtnCheckForUpdatesClick);
  connect(BitBtnDocumentation, &QPushButton::clicked, this, &TFormAbout::BitBtnDocumentationClick);
  connect(BitBtnStackweave, &QPushButton::clicked, this, &TFormAbout::BitBtnStackweaveClick);
  connect(ImageDonate, &ClickableLabel::clicked, this, &TFormAbout::ImageDonateClick);

  // This must stay after the creation of LabelInfo and MemoInfo, which FormCreate uses without a
  // null check.
  FormCreate();
}

void TFormAbout::FormCreate() {
  // Qt's text widgets break lines at LF; the CR of each line end would only show as a stray glyph.
  LabelInfo->setText(QString(InfoText()).replace(kLineEnd, QStringLiteral("\n")));
  MemoInfo->setPlainText(QString(UsageText()).replace(kLineEnd, QStringLiteral("\n")));
}

// The picture and the name beside it open the same address.
void TFormAbout::ImageBrenholtClick() {
  TVisitURL::VisitURL(WebHost());
}
void TFormAbout::LabelMadeByBrenholtClick() {
  TVisitURL::VisitURL(WebHost());
}
void TFormAbout::BitBtnQuilldeckHomeClick() {
  TVisitURL::VisitURL(ProgramPageUrl());
}
void TFormAbout::BitBtnCheckForUpdatesClick() {
  TVisitURL::VisitURL(DownloadPageUrl());
}
void TFormAbout::BitBtnDocumentationClick() {
  TVisitURL::VisitURL(DocumentationPageUrl());
}
void TFormAbout::BitBtnStackweaveClick() {
  TVisitURL::VisitURL(MuxToolPageUrl());
}
void TFormAbout::ImageDonateClick() {
  TVisitURL::VisitURL(DonatePageUrl());
}

}  // namespace quilldeck::ui
