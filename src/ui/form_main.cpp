#include "ui/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <clocale>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "job/errors.h"
#include "job/settings_file.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/width_check.h"
#include "ui/dialogs.h"
#include "ui/form_about.h"
#include "ui/form_color_options.h"
#include "ui/preview_picture.h"
#include "ui/window_pictures.h"

namespace quilldeck::ui {
namespace {

constexpr int kClientWidth = 780;
constexpr int kClientHeight = 630;

// The preview and where it sits for each dock state.
constexpr int kPreviewLeft = 32;
constexpr int kPreviewTopDockedTop = 52;
constexpr int kPreviewTopDockedBottom = 4;
constexpr int kPalFrameHeight = 576;

// The settings panel and the places that change with the groups shown or hidden.
constexpr int kPanelHeightFull = 166;
constexpr int kPanelHeightCompact = 50;
constexpr int kButtonsTopFull = 124;
constexpr int kButtonsTopCompact = 4;
constexpr int kListTopFull = 76;
constexpr int kListHeightFull = 76;
constexpr int kListTopCompact = 4;
constexpr int kListHeightCompact = 34;
// Where the list sits before the first toggle or Defaults click.
constexpr int kListTopAtStart = 88;
constexpr int kListHeightAtStart = 64;
constexpr int kListLeft = 4;
constexpr int kListWidth = 210;
constexpr int kProgressBarHeight = 10;

constexpr int kPictureButtonSize = 26;

const QString kCaptionLoading = QStringLiteral("Quilldeck By Brenholt Loading Subtitle...");
const QString kCaptionChecking = QStringLiteral("Quilldeck By Brenholt Checking Subtitle Length...");
const QString kLoadSrtText = QStringLiteral("Load SRT");
const QString kSubtitleFilter = QStringLiteral("*.srt;*.txt (*.srt *.txt)");
const QString kPalDialogTitle = QStringLiteral("Load 720x576 PAL image");
const QString kPalDialogFilter = QStringLiteral("Load your PAL 720x576 BMP (*.bmp)");
const QString kNtscDialogTitle = QStringLiteral("Load 720x480 NTSC image");
const QString kNtscDialogFilter = QStringLiteral("Load your NTSC 720x480 BMP (*.bmp)");
const QString kBatchFilter = QStringLiteral("*.bat (*.bat)");

constexpr std::string_view kSampleRow1 = "Rethymno";
constexpr std::string_view kSampleRow2 = "Crete Hellas";
constexpr std::string_view kRowEnd = "\r\n";

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QPushButton* AddButton(QWidget* parent, const QString& caption, QRect place,
                       QStyle::StandardPixmap picture = QStyle::SP_CustomBase) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(place);
  if (picture != QStyle::SP_CustomBase) button->setIcon(parent->style()->standardIcon(picture));
  return button;
}

QComboBox* AddPickList(QWidget* parent, QRect place) {
  auto* box = new QComboBox(parent);
  box->setEditable(false);  // pick only, no typing
  box->setGeometry(place);
  return box;
}

void FillTextList(QComboBox* box, std::span<const std::string_view> entries) {
  for (const auto entry : entries) box->addItem(FromUtf8(entry));
}

void ShowColorBox(QComboBox* box, const ColorBox& colors) {
  const QSignalBlocker block(box);
  box->clear();
  for (const Color color : colors.Items()) box->addItem(ColorSwatch(color), QString());
  box->setCurrentIndex(colors.ItemIndex);
}

void ShowListIndex(QComboBox* box, int index) {
  const QSignalBlocker block(box);
  box->setCurrentIndex(index);
}

}  // namespace

template <typename Body>
bool TFormMain::Guarded(Body&& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    // Errors of the core end the handler that raised them; the program goes on with whatever state the
    // handler had reached.
    ShowError(e.what());
    return false;
  }
}

TFormMain::TFormMain(const QStringList& arguments, std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      session_(*this),
      arguments_(arguments) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowIcon(ProgramIcon());
  BuildControls();
  FormCreate();

  // The colour method lives in the options dialog, which exists only from here on; nothing before this
  // point reads or sets the method.
  form_color_options_ = new TFormColorOptions(this);
  form_about_ = new TFormAbout(this);
  session_.Settings.Method = form_color_options_->Method();
  connect(form_color_options_, &TFormColorOptions::methodChanged, this,
          [this](int method) { session_.Settings.Method = method; });
  connect(form_color_options_, &TFormColorOptions::refreshColorBoxes, this, &TFormMain::RefreshColorBoxes);
  // Wrapping changes which lines fit: redraw and check the loaded lines again, as a font change does.
  connect(form_color_options_, &TFormColorOptions::wrapRowsChanged, this, [this](bool wrap) {
    session_.Settings.WrapRows = wrap;
    ComboBoxFontSizeChange();
  });

  session_.OnLineRendered = [this](const TLinePicture& picture) {
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  };
  ConnectControls();
}

TFormMain::~TFormMain() = default;

void TFormMain::BuildControls() {
  Preview = new QLabel(this);
  Preview->setAlignment(Qt::AlignCenter);
  Preview->setAutoFillBackground(true);  // opaque: nothing of the window shows through

  PanelSettings = new QFrame(this);
  PanelSettings->setFrameShape(QFrame::NoFrame);
  PanelSettings->setAutoFillBackground(true);
  QWidget* panel = PanelSettings;

  GroupBoxInput = new QGroupBox(QStringLiteral("Input"), panel);
  GroupBoxInput->setGeometry(4, 0, 210, 74);
  BitBtnLoadSrtTxt = AddButton(GroupBoxInput, QStringLiteral("Load Srt,Txt"), QRect(6, 18, 96, 24),
                               QStyle::SP_DialogOpenButton);
  EditLoadSrt = new QLineEdit(kLoadSrtText, GroupBoxInput);
  EditLoadSrt->setReadOnly(true);
  EditLoadSrt->setGeometry(106, 18, 98, 24);
  AddLabel(GroupBoxInput, QStringLiteral("Fps"), 8, 50);
  ComboBoxFps = AddPickList(GroupBoxInput, QRect(40, 46, 80, 24));
  FillTextList(ComboBoxFps, FpsList());

  GroupBoxFonts = new QGroupBox(QStringLiteral("Fonts"), panel);
  GroupBoxFonts->setGeometry(218, 0, 420, 120);
  BitBtnSelectFont = AddButton(GroupBoxFonts, QStringLiteral("Select font"), QRect(6, 18, 88, 24));
  AddLabel(GroupBoxFonts, QStringLiteral("Align"), 100, 22);
  ComboBoxAlign = AddPickList(GroupBoxFonts, QRect(132, 18, 68, 24));
  FillTextList(ComboBoxAlign, AlignList());
  AddLabel(GroupBoxFonts, QStringLiteral("Offsets"), 6, 52);
  TrackBarOffset = new QSlider(Qt::Horizontal, GroupBoxFonts);
  TrackBarOffset->setGeometry(48, 50, 122, 20);
  TrackBarOffset->setRange(ConversionSettings::kOffsetMin, ConversionSettings::kOffsetMax);
  LabelOffset = new QLabel(QStringLiteral("0"), GroupBoxFonts);
  LabelOffset->setGeometry(172, 52, 30, 16);
  AddLabel(GroupBoxFonts, QStringLiteral("Outline"), 6, 84);
  ComboBoxOutlineWidth = AddPickList(GroupBoxFonts, QRect(52, 80, 50, 24));
  FillTextList(ComboBoxOutlineWidth, OutlineWidthList());
  TrackBarOffsetOr = new QSlider(Qt::Vertical, GroupBoxFonts);
  TrackBarOffsetOr->setGeometry(206, 16, 22, 80);
  TrackBarOffsetOr->setRange(ConversionSettings::kOffsetOrMin, ConversionSettings::kOffsetOrMax);
  // Top of the slider is the smallest overlap, as a row list reads from the top.
  TrackBarOffsetOr->setInvertedAppearance(true);
  LabelOffset_or = new QLabel(QStringLiteral("0"), GroupBoxFonts);
  LabelOffset_or->setGeometry(204, 98, 30, 16);

  GroupBoxFontColor = new QGroupBox(QStringLiteral("Color"), GroupBoxFonts);
  GroupBoxFontColor->setGeometry(236, 12, 180, 104);
  const QSize swatch(kSwatchWidth, kSwatchHeight);
  const char* color_captions[] = {"Antialias", "Outline", "Text"};
  QComboBox** color_boxes[] = {&ColorBoxAntialias, &ColorBoxOutline, &ColorBoxText};
  for (int i = 0; i < 3; ++i) {
    AddLabel(GroupBoxFontColor, QString::fromLatin1(color_captions[i]), 6, 22 + i * 27);
    QComboBox* box = AddPickList(GroupBoxFontColor, QRect(60, 18 + i * 27, 66, 24));
    box->setIconSize(swatch);
    *color_boxes[i] = box;
  }
  BitBtnColorOptions = AddButton(GroupBoxFontColor, QStringLiteral("Options"), QRect(130, 18, 46, 78));

  GroupBoxOutput = new QGroupBox(QStringLiteral("Output"), panel);
  GroupBoxOutput->setGeometry(642, 0, 134, 62);
  AddLabel(GroupBoxOutput, QStringLiteral("Language"), 8, 17);
  ComboBoxVobsubLanguage = AddPickList(GroupBoxOutput, QRect(6, 33, 122, 24));
  FillTextList(ComboBoxVobsubLanguage, LanguageList());
  ComboBoxVobsubLanguage->view()->setMinimumWidth(240);

  GroupBoxGeneralSettings = new QGroupBox(QStringLiteral("General settings"), panel);
  GroupBoxGeneralSettings->setGeometry(642, 64, 134, 56);
  BitBtnDefaults = AddButton(GroupBoxGeneralSettings, QStringLiteral("Defaults"), QRect(4, 20, 60, 28));
  BitBtnChangeImage = AddButton(GroupBoxGeneralSettings, QStringLiteral("Bg images"), QRect(66, 20, 64, 28));
  for (QPushButton* button : {BitBtnDefaults, BitBtnChangeImage}) {
    button->setStyleSheet(QStringLiteral("padding: 1px;"));
  }

  BitBtnGenerateVobsub = AddButton(panel, QStringLiteral("Generate"), QRect(218, kButtonsTopFull, 110, 28),
                                   QStyle::SP_MediaPlay);
  BitBtnAddBatch = AddButton(panel, QStringLiteral("Add to batch"), QRect(332, kButtonsTopFull, 110, 28),
                             QStyle::SP_FileDialogNewFolder);
  BitBtnAbout = AddButton(panel, QStringLiteral("About"), QRect(446, kButtonsTopFull, 90, 28),
                          QStyle::SP_MessageBoxInformation);
  BitBtnToggleSettings = new QToolButton(panel);
  BitBtnToggleSettings->setToolTip(QStringLiteral("Toggle settings"));
  BitBtnToggleSettings->setIconSize(QSize(kImageListSize, kImageListSize));
  BitBtnDockTopOrBottom = new QToolButton(panel);
  BitBtnDockTopOrBottom->setToolTip(QStringLiteral("Dock top/bottom"));
  BitBtnDockTopOrBottom->setIconSize(QSize(kImageListSize, kImageListSize));

  ListBoxPreview = new QListWidget(panel);
  ListBoxPreview->setFrameShape(QFrame::NoFrame);
  ListBoxPreview->setGeometry(kListLeft, kListTopAtStart, kListWidth, kListHeightAtStart);

  ProgressBar = new QProgressBar(panel);
  ProgressBar->setTextVisible(false);
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
}

void TFormMain::ConnectControls() {
  connect(BitBtnLoadSrtTxt, &QPushButton::clicked, this, &TFormMain::ButtonLoadSrtClick);
  connect(BitBtnGenerateVobsub, &QPushButton::clicked, this, &TFormMain::ButtonGenerateClick);
  connect(BitBtnAddBatch, &QPushButton::clicked, this, &TFormMain::ButtonBatchClick);
  connect(BitBtnChangeImage, &QPushButton::clicked, this, &TFormMain::BitBtnChangeImageClick);
  connect(BitBtnSelectFont, &QPushButton::clicked, this, &TFormMain::BitBtnSelectFontClick);
  connect(BitBtnDefaults, &QPushButton::clicked, this, &TFormMain::BitBtnDefaultsClick);
  connect(BitBtnDockTopOrBottom, &QToolButton::clicked, this, &TFormMain::BitBtnDockTopOrBottomClick);
  connect(BitBtnToggleSettings, &QToolButton::clicked, this, &TFormMain::BitBtnToggleSettingsClick);
  connect(BitBtnColorOptions, &QPushButton::clicked, this, &TFormMain::ButtonColorOptionsClick);
  connect(BitBtnAbout, &QPushButton::clicked, this, &TFormMain::ButtonAboutClick);

  // Each control writes its setting through the settings record and then shows what the setting
  // became; a refused index leaves the control on the setting's entry.
  ConversionSettings& settings = session_.Settings;
  connect(ComboBoxFps, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectFps(index);
    ShowListIndex(ComboBoxFps, settings.Fps);
    ComboBoxFpsChange();
  });
  connect(ComboBoxVobsubLanguage, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectLanguage(index);
    ShowListIndex(ComboBoxVobsubLanguage, settings.Language);
  });
  connect(ComboBoxAlign, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectAlign(index);
    ShowListIndex(ComboBoxAlign, settings.Align);
    TrackBarOffsetChange();
  });
  connect(ComboBoxOutlineWidth, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectOutlineWidth(index);
    ShowListIndex(ComboBoxOutlineWidth, settings.OutlineWidth);
    ComboBoxFontSizeChange();
  });
  const auto bind_color = [this](QComboBox* box, ColorBox& colors) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, &colors](int index) {
      ConversionSettings::SelectColor(colors, index);
      ShowListIndex(box, colors.ItemIndex);
      ColorBoxAntialiasChange();
    });
  };
  bind_color(ColorBoxAntialias, settings.ColorAntialias);
  bind_color(ColorBoxOutline, settings.ColorOutline);
  bind_color(ColorBoxText, settings.ColorText);

  connect(TrackBarOffset, &QSlider::valueChanged, this, [this, &settings](int value) {
    settings.SetOffset(value);
    ShowOffsets();
    TrackBarOffsetChange();
  });
  connect(TrackBarOffsetOr, &QSlider::valueChanged, this, [this, &settings](int value) {
    // The overlap takes even values only; the settings record makes an odd one even and the slider
    // then shows that.
    settings.SetOffsetOr(value);
    ShowOffsets();
    TrackBarOffsetOrChange();
  });

  // A row change by mouse or keyboard shows the row; a click on the row already current shows it again
  // (after a frame-rate change the preview holds a bare background).
  // A press on another row changes the current row first and is then reported as a press as well; it
  // must draw once, or a row too wide would be reported twice.
  connect(ListBoxPreview, &QListWidget::currentRowChanged, this, [this](int) {
    row_changed_by_press_ = QApplication::mouseButtons() != Qt::NoButton;
    ListBoxPreviewClick();
  });
  connect(ListBoxPreview, &QListWidget::itemPressed, this, [this](QListWidgetItem*) {
    if (!std::exchange(row_changed_by_press_, false)) ListBoxPreviewClick();
  });
}

// ---- creation, activation, close

void TFormMain::FormCreate() {
  // Qt sets the C library's locale from the environment; the core's number texts always use ".".
  std::setlocale(LC_NUMERIC, "C");
  setWindowTitle(kMainCaption);
  ApplyDockLayout(0);
  ApplySettingsLayout(1);
  // Until the first toggle or Defaults click the list keeps its first place.
  ListBoxPreview->setGeometry(kListLeft, kListTopAtStart, kListWidth, kListHeightAtStart);
  Preview->resize(kFrameWidth, kPalFrameHeight);
  dock_picture_ = kPictureChevronDown;
  toggle_picture_ = kPictureWindowCompact;
  BitBtnDockTopOrBottom->setIcon(ImageListPicture(dock_picture_));
  BitBtnToggleSettings->setIcon(ImageListPicture(toggle_picture_));
  {
    const QSignalBlocker block_offset(TrackBarOffset);
    const QSignalBlocker block_offset_or(TrackBarOffsetOr);
    TrackBarOffset->setValue(session_.Settings.Offset);
    TrackBarOffsetOr->setValue(session_.Settings.OffsetOr);
  }
  ShowColorBoxes();

  session_.Flags.CommandLineMode = false;
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(arguments_.size()));
  for (const QString& arg : arguments_) args.push_back(arg.toStdString());
  parameters_ = DecideMode(args);
  session_.Flags.CommandLineMode = parameters_.has_value();
}

bool TFormMain::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !activated_) {
    QTimer::singleShot(0, this, &TFormMain::FormActivate);
  }
  return QWidget::event(event);
}

void TFormMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Without a window manager a new window may never become active; the start-up step must still run.
  if (!activated_) QTimer::singleShot(0, this, &TFormMain::FormActivate);
}

void TFormMain::FormActivate() {
  // The step reads the settings file and, unattended, runs the whole job: it must not run again when
  // the window is reactivated after a dialog.
  if (activated_) return;
  activated_ = true;
  if (session_.Flags.CommandLineMode) {
    ActivateUnattended();
  } else {
    ActivateInteractive();
  }
}

void TFormMain::ActivateInteractive() {
  Guarded([this] { LoadSettings(session_.Settings); });
  form_color_options_->SetMethod(session_.Settings.Method);
  form_color_options_->SetWrapRows(session_.Settings.WrapRows);
  ShowSettings();
  LoadPreviewBackground();
  RefreshColorBoxes();
}

void TFormMain::ActivateUnattended() {
  const bool applied = Guarded([this] { ApplyFirstPortion(*parameters_, session_.Settings); });
  form_color_options_->SetMethod(session_.Settings.Method);
  form_color_options_->SetWrapRows(session_.Settings.WrapRows);
  ShowSettings();
  if (!applied) return;
  open_dialog_sub_ = QString::fromStdString(session_.Settings.SubtitleFileName);
  LoadPreviewBackground();
  if (!LoadSubtitle()) return;  // an error while loading ends the job; a refusal does not
  RefreshColorBoxes();
  const bool colors_applied = Guarded([this] { ApplySecondPortion(*parameters_, session_.Settings); });
  ShowColorBoxes();
  if (!colors_applied) return;
  ButtonGenerateClick();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closed in the middle of a run: stop it as the Abort button would, so that the run closes its files
  // after the current line instead of converting on behind a window that is gone.
  if (!session_.RunStopped()) ButtonGenerateClick();
  FormClose();
  event->accept();
}

void TFormMain::FormClose() {
  // A settings file that cannot be written is reported; the window closes all the same.
  Guarded([this] { SaveSettings(session_.Settings); });
}

// ---- loading, generating, batch

void TFormMain::ButtonLoadSrtClick() {
  LoadSubtitle();
}

bool TFormMain::LoadSubtitle() {
  session_.Flags.SubtitleReady = false;
  session_.Flags.WidthCheckPassed = false;
  EditLoadSrt->setText(kLoadSrtText);
  if (!session_.Flags.CommandLineMode) {
    open_dialog_sub_ = dialogs_->OpenFile(this, QString(), kSubtitleFilter, open_dialog_sub_);
  }
  if (open_dialog_sub_.isEmpty()) return true;
  // Let the window repaint where the dialog was.
  ProcessPendingEvents();
  setWindowTitle(kCaptionLoading);
  ListBoxPreview->clear();
  bool loaded = false;
  const bool ok = Guarded([this, &loaded] {
    try {
      loaded = session_.LoadSubtitleFile(open_dialog_sub_.toStdString());
    } catch (...) {
      setWindowTitle(kMainCaption);
      throw;
    }
  });
  if (!ok) return false;
  if (loaded) {
    const TSubtitle& subtitle = *session_.CurrentSubtitle();
    {
      // Selecting the first row draws nothing: the preview keeps its picture until a row is clicked.
      const QSignalBlocker block(ListBoxPreview);
      for (int i = 1; i <= subtitle.Count(); ++i) {
        ListBoxPreview->addItem(
            QString::fromStdString(ConversionSession::PreviewListEntry(subtitle.LineRef(i))));
      }
      if (subtitle.Count() > 0) ListBoxPreview->setCurrentRow(0);
    }
    session_.CheckLoadedSubtitle();
  }
  setWindowTitle(kMainCaption);
  return true;
}

void TFormMain::ButtonGenerateClick() {
  // During a run this handler is entered again from ProcessPendingEvents (the Abort click); only the
  // outermost call may end the program.
  ++generate_depth_;
  Guarded([this] { session_.ButtonGenerateClick(); });
  --generate_depth_;
  if (generate_depth_ == 0 && session_.Flags.CommandLineMode &&
      session_.LastOutcome() == RunOutcome::kCompleted) {
    emit endProgramRequested();
  }
}

void TFormMain::ButtonBatchClick() {
  const auto ask_file_name = [this] {
    return dialogs_->SaveFile(this, QString(), kBatchFilter, QString::fromStdString(batch_.FileName()))
        .toStdString();
  };
  const std::string program_dir = QCoreApplication::applicationDirPath().toStdString();
  Guarded(
      [&] { batch_.ButtonBatchClick(session_.Settings, session_.Flags, *this, ask_file_name, program_dir); });
}

// ---- settings handlers

void TFormMain::ComboBoxFpsChange() {
  LoadPreviewBackground();
}

void TFormMain::BitBtnChangeImageClick() {
  ConversionSettings& settings = session_.Settings;
  open_dialog_pal_ = dialogs_->OpenFile(this, kPalDialogTitle, kPalDialogFilter, open_dialog_pal_);
  if (!open_dialog_pal_.isEmpty()) {
    settings.ImagePALPath = open_dialog_pal_.toStdString();
    LoadPreviewBackground();
  }
  open_dialog_ntsc_ = dialogs_->OpenFile(this, kNtscDialogTitle, kNtscDialogFilter, open_dialog_ntsc_);
  if (!open_dialog_ntsc_.isEmpty()) {
    settings.ImageNTSCPath = open_dialog_ntsc_.toStdString();
    LoadPreviewBackground();
  }
}

void TFormMain::ColorBoxAntialiasChange() {
  // A colour picked while another window is active (the refill behind the options dialog) draws
  // nothing.
  if (isActiveWindow()) ComboBoxFontSizeChange();
}

void TFormMain::BitBtnSelectFontClick() {
  ConversionSettings& settings = session_.Settings;
  QFont font(QString::fromStdString(settings.FontName));
  if (settings.FontSize > 0) font.setPointSize(settings.FontSize);
  font.setBold(settings.FontStyle & kStyleBold);
  font.setItalic(settings.FontStyle & kStyleItalic);
  font.setUnderline(settings.FontStyle & kStyleUnderline);
  font.setStrikeOut(settings.FontStyle & kStyleStrikeOut);
  const std::optional<QFont> chosen = dialogs_->ChooseFont(this, font);
  if (!chosen) return;
  settings.FontName = chosen->family().toStdString();
  if (chosen->pointSize() > 0) settings.FontSize = chosen->pointSize();
  // The character set stays: Qt's fonts carry none, the family decides the script.
  settings.FontStyle = (chosen->bold() ? kStyleBold : 0) | (chosen->italic() ? kStyleItalic : 0) |
                       (chosen->underline() ? kStyleUnderline : 0) |
                       (chosen->strikeOut() ? kStyleStrikeOut : 0);
  ComboBoxFontSizeChange();
}

void TFormMain::BitBtnDefaultsClick() {
  ApplyDockLayout(0);
  ApplySettingsLayout(1);
  Preview->resize(kFrameWidth, kPalFrameHeight);
  session_.Settings.ResetToDefaults();
  form_color_options_->SetMethod(session_.Settings.Method);
  form_color_options_->SetWrapRows(session_.Settings.WrapRows);
  ShowSettings();
  LoadPreviewBackground();
  dock_picture_ = kPictureChevronDown;
  toggle_picture_ = kPictureWindowCompact;
  BitBtnDockTopOrBottom->setIcon(ImageListPicture(dock_picture_));
  BitBtnToggleSettings->setIcon(ImageListPicture(toggle_picture_));
  form_color_options_->SetMethod(kMethodPcDvd);
  RefreshColorBoxes();
}

void TFormMain::BitBtnDockTopOrBottomClick() {
  ApplyDockLayout(dock_state_ == 0 ? 1 : 0);
  dock_picture_ = dock_state_ == 0 ? kPictureChevronDown : kPictureChevronUp;
  BitBtnDockTopOrBottom->setIcon(ImageListPicture(dock_picture_));
}

void TFormMain::BitBtnToggleSettingsClick() {
  ApplySettingsLayout(settings_shown_ == 1 ? 0 : 1);
  toggle_picture_ = settings_shown_ == 1 ? kPictureWindowFull : kPictureWindowCompact;
  BitBtnToggleSettings->setIcon(ImageListPicture(toggle_picture_));
}

void TFormMain::ButtonColorOptionsClick() {
  dialogs_->ShowModal(*form_color_options_);
}

void TFormMain::ButtonAboutClick() {
  dialogs_->ShowModal(*form_about_);
}

void TFormMain::RefreshColorBoxes() {
  session_.Settings.Method = form_color_options_->Method();
  session_.Settings.RefreshColorBoxes();
  ShowColorBoxes();
}

// ---- layout

void TFormMain::ApplyDockLayout(int state) {
  dock_state_ = state;
  const int panel_height = PanelSettings->height() > 0 ? PanelSettings->height() : kPanelHeightFull;
  PanelSettings->setGeometry(0, state == 0 ? 0 : kClientHeight - panel_height, kClientWidth, panel_height);
  Preview->move(kPreviewLeft, state == 0 ? kPreviewTopDockedTop : kPreviewTopDockedBottom);
  // The panel lies over part of the picture.
  PanelSettings->raise();
}

void TFormMain::ApplySettingsLayout(int shown) {
  settings_shown_ = shown;
  const bool full = shown == 1;
  for (QGroupBox* group : {GroupBoxInput, GroupBoxOutput, GroupBoxFonts, GroupBoxGeneralSettings}) {
    group->setVisible(full);
  }
  ListBoxPreview->setGeometry(kListLeft, full ? kListTopFull : kListTopCompact, kListWidth,
                              full ? kListHeightFull : kListHeightCompact);
  const int panel_height = full ? kPanelHeightFull : kPanelHeightCompact;
  PanelSettings->setGeometry(0, dock_state_ == 0 ? 0 : kClientHeight - panel_height, kClientWidth,
                             panel_height);
  const int buttons_top = full ? kButtonsTopFull : kButtonsTopCompact;
  for (QWidget* button : std::initializer_list<QWidget*>{BitBtnGenerateVobsub, BitBtnAddBatch, BitBtnAbout}) {
    button->move(button->x(), buttons_top);
  }
  BitBtnToggleSettings->setGeometry(kClientWidth - 2 * kPictureButtonSize - 8, buttons_top,
                                    kPictureButtonSize, kPictureButtonSize);
  BitBtnDockTopOrBottom->setGeometry(kClientWidth - kPictureButtonSize - 4, buttons_top, kPictureButtonSize,
                                     kPictureButtonSize);
  ProgressBar->setGeometry(0, panel_height - kProgressBarHeight, kClientWidth, kProgressBarHeight);
}

// ---- showing the settings

void TFormMain::ShowSettings() {
  const ConversionSettings& settings = session_.Settings;
  ShowListIndex(ComboBoxFps, settings.Fps);
  ShowListIndex(ComboBoxVobsubLanguage, settings.Language);
  ShowListIndex(ComboBoxAlign, settings.Align);
  ShowListIndex(ComboBoxOutlineWidth, settings.OutlineWidth);
  ShowOffsets();
  ShowColorBoxes();
}

void TFormMain::ShowOffsets() {
  const ConversionSettings& settings = session_.Settings;
  {
    const QSignalBlocker block_offset(TrackBarOffset);
    const QSignalBlocker block_offset_or(TrackBarOffsetOr);
    TrackBarOffset->setValue(settings.Offset);
    TrackBarOffsetOr->setValue(settings.OffsetOr);
  }
  LabelOffset->setText(QString::number(settings.Offset));
  LabelOffset_or->setText(QString::number(settings.OffsetOr));
}

void TFormMain::ShowColorBoxes() {
  const ConversionSettings& settings = session_.Settings;
  quilldeck::ui::ShowColorBox(ColorBoxAntialias, settings.ColorAntialias);
  quilldeck::ui::ShowColorBox(ColorBoxOutline, settings.ColorOutline);
  quilldeck::ui::ShowColorBox(ColorBoxText, settings.ColorText);
}

// ---- preview

void TFormMain::LoadPreviewBackground() {
  preview_image_ = PreviewBackground(session_.Settings);
  Preview->resize(kFrameWidth, preview_image_.height());
  ShowPreviewImage();
}

void TFormMain::ShowPreviewImage() {
  Preview->setPixmap(QPixmap::fromImage(preview_image_));
}

void TFormMain::DrawPreviewLine(const std::string& text1, const std::string& text2) {
  LoadPreviewBackground();
  Guarded([&] {
    const ConversionSettings& settings = session_.Settings;
    TextEngine& engine = session_.Engine();
    engine.SelectFont(SubtitleFont(settings));
    const TextExtent row1 = engine.Measure(text1);
    const TextExtent row2 = engine.Measure(text2);
    if (!RowsFit(row1.Width, row2.Width)) {
      std::string message = "The string ";
      for (const std::string_view piece : {kRowEnd, std::string_view(text1), kRowEnd, std::string_view(text2),
                                           kRowEnd, std::string_view("is too long.")}) {
        message += piece;
      }
      ShowMessage(message);
      return;
    }
    const TLineLayout layout = PlaceLine(preview_image_.height(), settings.AlignText(), settings.Offset,
                                         settings.OffsetOr, row1.Width, row1.Height, row2.Width, row2.Height);
    TLinePicture picture = PictureFromImage(preview_image_);
    DrawRows(engine, picture, text1, text2, layout, settings);
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  });
}

void TFormMain::DrawPreviewBlocks(const TSubtitleLine& line) {
  LoadPreviewBackground();
  Guarded([&] {
    const ConversionSettings& settings = session_.Settings;
    TBlockLayout layout;
    const TLayoutCheck check =
        LayOutBlocks(session_.Engine(), line, settings, preview_image_.height(), layout);
    if (check.Problem == LayoutProblem::kRowTooWide) {
      ShowMessage("The string " + std::string(kRowEnd) + check.Row + std::string(kRowEnd) + "is too long.");
      return;
    }
    if (check.Problem == LayoutProblem::kTooTall) {
      ShowMessage("The subtitle has " + std::to_string(check.Rows) + " rows: more than the frame holds.");
      return;
    }
    TLinePicture picture = PictureFromImage(preview_image_);
    DrawBlockRows(session_.Engine(), picture, layout, settings);
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  });
}

void TFormMain::DrawSample() {
  DrawPreviewLine(std::string(kSampleRow1), std::string(kSampleRow2));
}

void TFormMain::ShowSelectedLine() {
  const TSubtitle* subtitle = session_.CurrentSubtitle();
  const int row = ListBoxPreview->currentRow();
  // No row selected, or a list that no longer matches the subtitle: keep what the preview shows.
  if (subtitle == nullptr || row < 0 || row >= subtitle->Count()) return;
  const TSubtitleLine& line = subtitle->LineRef(row + 1);
  if (UsesBlockDrawing(line, session_.Settings)) {
    DrawPreviewBlocks(line);
  } else {
    DrawPreviewLine(line.Text1, line.Text2);
  }
}

void TFormMain::ListBoxPreviewClick() {
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
}

void TFormMain::TrackBarOffsetChange() {
  DrawSample();
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
  LabelOffset->setText(QString::number(session_.Settings.Offset));
}

void TFormMain::TrackBarOffsetOrChange() {
  ConversionSettings& settings = session_.Settings;
  if (settings.OffsetOr % 2 != 0) {
    settings.SetOffsetOr(settings.OffsetOr + 1);
    ShowOffsets();
  }
  DrawSample();
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
  LabelOffset_or->setText(QString::number(settings.OffsetOr));
}

void TFormMain::ComboBoxFontSizeChange() {
  DrawSample();
  if (!session_.Flags.SubtitleReady) return;
  ShowSelectedLine();
  setWindowTitle(kCaptionChecking);
  Guarded([this] { session_.CheckLoadedSubtitle(); });
  setWindowTitle(kMainCaption);
}

// ---- UserFeedback

void TFormMain::ShowMessage(std::string_view text) {
  dialogs_->Message(this, FromUtf8(text));
}

void TFormMain::ShowError(std::string_view text) {
  dialogs_->Error(this, FromUtf8(text));
}

void TFormMain::ProcessPendingEvents() {
  dialogs_->ProcessPendingEvents();
}

void TFormMain::SetProgress(int position, int maximum) {
  // A position above the maximum shows as full; QProgressBar would ignore it instead.
  const int top = std::max(maximum, 1);
  ProgressBar->setRange(0, top);
  ProgressBar->setValue(position > maximum ? top : std::clamp(position, 0, top));
}

void TFormMain::PreviewListCleared() {
  ListBoxPreview->clear();
}

void TFormMain::SubtitleAccepted(std::string_view path) {
  EditLoadSrt->setText(FromUtf8(path));
  EditLoadSrt->setCursorPosition(static_cast<int>(EditLoadSrt->text().size()));
}

void TFormMain::SetBusyCaption(std::string_view caption) {
  setWindowTitle(caption.empty() ? kMainCaption : FromUtf8(caption));
}

void TFormMain::EnableSettingControls(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           GroupBoxInput, GroupBoxOutput, GroupBoxFontColor, GroupBoxGeneralSettings, GroupBoxFonts,
           ListBoxPreview, BitBtnAddBatch, BitBtnAbout, BitBtnToggleSettings, BitBtnDockTopOrBottom}) {
    control->setEnabled(enabled);
  }
  BitBtnGenerateVobsub->setText(enabled ? QStringLiteral("Generate") : QStringLiteral("Abort"));
}

}  // namespace quilldeck::ui
