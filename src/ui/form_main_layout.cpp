// The main window's controls: how they are made and placed, wired to their handlers, and filled from
// the settings.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "ui/form_main.h"
#include "ui/main_window_places.h"
#include "ui/main_window_texts.h"
#include "ui/window_pictures.h"

namespace quilldeck::ui {
namespace main_window {

// The wanted height is the sum of full panel, PAL frame, two preview margins and status line, so
// PlacePanelAndPreview can give the preview exactly kPalFrameHeight. A shorter screen reduces it,
// but not below kClientHeight, even if the window then exceeds the screen. std::clamp needs
// kClientHeight to stay at or below kWanted, so keep that true when changing these constants.
// Without a screen the full height is used.
int ClientHeightForScreen() {
  constexpr int kWanted = kPanelHeightFull + kPalFrameHeight + 2 * kPreviewMargin + kStatusHeight;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return kWanted;
  return std::clamp(screen->availableGeometry().height() - kWindowFrameAllowance, kClientHeight, kWanted);
}

}  // namespace main_window

using namespace main_window;

namespace {

// No Qt layout manages these controls, so the label must take its size from its text here. The
// parent owns it, as it does the controls made by the helpers below.
QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// SP_CustomBase serves as the "no picture" value; such a button keeps its caption alone.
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

// Adding the first entry to an empty list makes it current and fires currentIndexChanged. The
// lists must therefore be filled before ConnectControls runs, or entry 0 would be written into the
// settings.
void FillTextList(QComboBox* box, std::span<const std::string_view> entries) {
  for (const auto entry : entries) box->addItem(FromUtf8(entry));
}

// Refills a colour list with swatches and chooses its entry, without firing its change handler.
void ShowColorBox(QComboBox* box, const ColorBox& colors) {
  // clear(), the first addItem() and setCurrentIndex() can each change the index. Unblocked, the
  // change handler would store those passing indexes, such as -1 and 0, as the user's choice. The
  // entries have no text, so their position is the only link to a colour and must follow the order
  // of Items().
  const QSignalBlocker block(box);
  box->clear();
  for (const Color color : colors.Items()) box->addItem(ColorSwatch(color), QString());
  box->setCurrentIndex(colors.ItemIndex);
}

// Chooses an entry without firing the list's change handler.
void ShowListIndex(QComboBox* box, int index) {
  // The change handlers call this from inside the list's own currentIndexChanged, so without the
  // blocker a corrected index would enter the same handler again.
  const QSignalBlocker block(box);
  box->setCurrentIndex(index);
}

// A keyboard shortcut for a button, named in its tooltip after what the button does.
void SetShortcut(QPushButton* button, const QKeySequence& keys, const QString& what) {
  // A shortcut of its own: a button's shortcut is replaced whenever its caption is set (Generate reads
  // "Abort" during a run and "Generate" after it). click() does nothing while the button is disabled.
  auto* shortcut = new QShortcut(keys, button->window());
  // The shortcut belongs to the window, not the button, so it still works when the compact layout
  // hides the button's group: loading a subtitle by key needs no visible Load button. The button
  // has to be inside the window before this is called, because window() is resolved at that
  // moment.
  QObject::connect(shortcut, &QShortcut::activated, button, [button] { button->click(); });
  button->setToolTip(QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
}
}  // namespace

// Creates the controls at fixed places, parent before child, and must run before ConnectControls,
// which uses the pointers set here. The panel, preview, status line, progress bar and the two
// picture buttons get no geometry yet; ApplySettingsLayout and PlacePanelAndPreview supply it.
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
  // Both sliders take their limits from the settings record and hold the setting's own number, so
  // no scaling is needed in either direction.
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
  // The captions and the member pointers are matched by position, so a reordering must change both
  // arrays. Rows are 27 pixels apart: the lists start at 18, 45 and 72, and the last one ends at
  // 96, level with the bottom of the Options button (18 + 78).
  const char* color_captions[] = {"Antialias", "Outline", "Text"};
  QComboBox** color_boxes[] = {&ColorBoxAntialias, &ColorBoxOutline, &ColorBoxText};
  for (int i = 0; i < 3; ++i) {
    AddLabel(GroupBoxFontColor, QString::fromLatin1(color_captions[i]), 6, 22 + i * 27);
    QComboBox* box = AddPickList(GroupBoxFontColor, QRect(60, 18 + i * 27, 66, 24));
    // The swatch is all an entry shows, so the icon size decides how much colour is visible.
    box->setIconSize(swatch);
    *color_boxes[i] = box;
  }
  BitBtnColorOptions = AddButton(GroupBoxFontColor, QStringLiteral("Options"), QRect(130, 18, 46, 78));

  GroupBoxOutput = new QGroupBox(QStringLiteral("Output"), panel);
  GroupBoxOutput->setGeometry(642, 0, 134, 62);
  AddLabel(GroupBoxOutput, QStringLiteral("Language"), 8, 17);
  ComboBoxVobsubLanguage = AddPickList(GroupBoxOutput, QRect(6, 33, 122, 24));
  FillTextList(ComboBoxVobsubLanguage, LanguageList());
  // The opened list may be wider than its box: at least 240 pixels against 122, which leaves room
  // for longer names.
  ComboBoxVobsubLanguage->view()->setMinimumWidth(240);

  GroupBoxGeneralSettings = new QGroupBox(QStringLiteral("General settings"), panel);
  GroupBoxGeneralSettings->setGeometry(642, 64, 134, 56);
  BitBtnDefaults = AddButton(GroupBoxGeneralSettings, QStringLiteral("Defaults"), QRect(4, 20, 60, 28));
  BitBtnChangeImage = AddButton(GroupBoxGeneralSettings, QStringLiteral("Bg images"), QRect(66, 20, 64, 28));
  // Less padding leaves more of these narrow buttons, 60 and 64 pixels wide, to their captions.
  for (QPushButton* button : {BitBtnDefaults, BitBtnChangeImage}) {
    button->setStyleSheet(QStringLiteral("padding: 1px;"));
  }

  // The left edges and sizes of these three buttons are final; ApplySettingsLayout later changes
  // only their top.
  BitBtnGenerateVobsub = AddButton(panel, QStringLiteral("Generate"), QRect(218, kButtonsTopFull, 110, 28),
                                   QStyle::SP_MediaPlay);
  BitBtnAddBatch = AddButton(panel, QStringLiteral("Add to batch"), QRect(332, kButtonsTopFull, 110, 28),
                             QStyle::SP_FileDialogNewFolder);
  BitBtnAbout = AddButton(panel, QStringLiteral("About"), QRect(446, kButtonsTopFull, 90, 28),
                          QStyle::SP_MessageBoxInformation);
  SetShortcut(BitBtnLoadSrtTxt, QKeySequence::Open, QStringLiteral("Load a subtitle"));
  SetShortcut(BitBtnGenerateVobsub, QKeySequence(Qt::CTRL | Qt::Key_G),
              QStringLiteral("Generate the VobSub pair; during a run, abort it"));
  SetShortcut(BitBtnAddBatch, QKeySequence(Qt::CTRL | Qt::Key_B),
              QStringLiteral("Add this conversion to a batch file"));
  SetShortcut(BitBtnAbout, QKeySequence(Qt::Key_F1), QStringLiteral("About Quilldeck"));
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
  // The range 0 to 1 with value 0 shows an empty bar. A range of 0 to 0 would make Qt show its
  // moving "busy" bar instead.
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);

  // The label is a child of the window rather than the panel, so it stays at the bottom when the
  // panel is docked elsewhere. Its text is read as HTML, so plain text containing < or & has to be
  // escaped before it is set.
  LabelStatus = new QLabel(this);
  LabelStatus->setTextFormat(Qt::RichText);
  LabelStatus->setWordWrap(true);
  LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Run this once, after BuildControls: a second call would connect everything again and each click
// would act twice. The lambdas keep a reference to the settings inside session_, which is a member
// and so stays in place as long as the window does.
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
  // ShowSettings changes this list with signals blocked, so filling the window from the settings
  // does not set LanguageHint. No preview handler follows, unlike for the other lists.
  connect(ComboBoxVobsubLanguage, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectLanguage(index);
    // A language the user chose tells the reader which code pages to expect.
    settings.LanguageHint = true;
    ShowListIndex(ComboBoxVobsubLanguage, settings.Language);
  });
  connect(ComboBoxAlign, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectAlign(index);
    ShowListIndex(ComboBoxAlign, settings.Align);
    // A new alignment is followed by the same handler as a moved offset slider.
    TrackBarOffsetChange();
  });
  connect(ComboBoxOutlineWidth, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
    settings.SelectOutlineWidth(index);
    ShowListIndex(ComboBoxOutlineWidth, settings.OutlineWidth);
    // Despite its name, this is the handler that follows a change of outline width.
    ComboBoxFontSizeChange();
  });
  // The inner lambda outlives this call, so it copies the box pointer, which is a local parameter.
  // The reference to colors is fine to keep, as it names the ColorBox in the settings and not a
  // local. All three lists share one follow-up handler.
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

  // A slider reports each value it passes while being dragged, so this runs many times in one drag
  // and the label and preview handler keep up with it.
  connect(TrackBarOffset, &QSlider::valueChanged, this, [this, &settings](int value) {
    settings.SetOffset(value);
    ShowOffsets();
    TrackBarOffsetChange();
  });
  connect(TrackBarOffsetOr, &QSlider::valueChanged, this, [this, &settings](int value) {
    // The overlap takes even values only; the settings record makes an odd one even and the slider
    // then shows that.
    settings.SetOffsetOr(value);
    // This moves the slider from within its own valueChanged; the blockers in ShowOffsets keep
    // that from calling this handler again.
    ShowOffsets();
    TrackBarOffsetOrChange();
  });

  // A row change by mouse or keyboard shows the row; a click on the row already current shows it again
  // (after a frame-rate change the preview holds a bare background).
  // A press on another row changes the current row first and is then reported as a press as well; it
  // must draw once, or a row too wide would be reported twice.
  connect(ListBoxPreview, &QListWidget::currentRowChanged, this, [this](int) {
    // A held mouse button means an itemPressed for the same click is still to come. Example: with
    // row 1 current, a click on row 3 sets the flag and draws here, and the press then clears the
    // flag without drawing. A second click on row 3 changes no row, finds the flag false and draws
    // from the press handler. A keyboard move leaves the flag false.
    row_changed_by_press_ = QApplication::mouseButtons() != Qt::NoButton;
    ListBoxPreviewClick();
  });
  connect(ListBoxPreview, &QListWidget::itemPressed, this, [this](QListWidgetItem*) {
    if (!std::exchange(row_changed_by_press_, false)) ListBoxPreviewClick();
  });
}
// ---- layout

void TFormMain::ApplyDockLayout(int state) {
  dock_state_ = state;
  PlacePanelAndPreview();
}

// Only 1 means full; any other value gives the compact panel. The colour group needs no entry in
// the loop because it is a child of the fonts group and hides with it. The call to
// PlacePanelAndPreview must come last, since the panel's height depends on settings_shown_.
void TFormMain::ApplySettingsLayout(int shown) {
  settings_shown_ = shown;
  const bool full = shown == 1;
  for (QGroupBox* group : {GroupBoxInput, GroupBoxOutput, GroupBoxFonts, GroupBoxGeneralSettings}) {
    group->setVisible(full);
  }
  ListBoxPreview->setGeometry(kListLeft, full ? kListTopFull : kListTopCompact, kListWidth,
                              full ? kListHeightFull : kListHeightCompact);
  const int buttons_top = full ? kButtonsTopFull : kButtonsTopCompact;
  for (QWidget* button : std::initializer_list<QWidget*>{BitBtnGenerateVobsub, BitBtnAddBatch, BitBtnAbout}) {
    button->move(button->x(), buttons_top);
  }
  // The two picture buttons are placed from the right edge: the dock button leaves 4 pixels there,
  // and the toggle button sits to its left with another 4 between them.
  BitBtnToggleSettings->setGeometry(kClientWidth - 2 * kPictureButtonSize - 8, buttons_top,
                                    kPictureButtonSize, kPictureButtonSize);
  BitBtnDockTopOrBottom->setGeometry(kClientWidth - kPictureButtonSize - 4, buttons_top, kPictureButtonSize,
                                     kPictureButtonSize);
  PlacePanelAndPreview();
}

// Divides client_height_, which must be set beforehand, between status line, panel and preview.
// The status line keeps the bottom strip; the panel takes the top or the space just above that
// strip, and the preview gets the rest less a margin at each end. Its height is the same for both
// dock states: client height less status line, panel and two margins.
void TFormMain::PlacePanelAndPreview() {
  const int panel_height = settings_shown_ == 1 ? kPanelHeightFull : kPanelHeightCompact;
  const int bottom = client_height_ - kStatusHeight;
  const int panel_top = dock_state_ == 0 ? 0 : bottom - panel_height;
  PanelSettings->setGeometry(0, panel_top, kClientWidth, panel_height);
  // These are panel coordinates, unlike the others here, so the bar stays on the panel's lower
  // edge wherever the panel is docked.
  ProgressBar->setGeometry(0, panel_height - kProgressBarHeight, kClientWidth, kProgressBarHeight);
  const int preview_top = (dock_state_ == 0 ? panel_height : 0) + kPreviewMargin;
  const int preview_bottom = (dock_state_ == 0 ? bottom : panel_top) - kPreviewMargin;
  // In a window too low for panel and margins the difference would be zero or negative; the
  // preview keeps at least one pixel of height.
  Preview->setGeometry(0, preview_top, kClientWidth, std::max(preview_bottom - preview_top, 1));
  LabelStatus->setGeometry(kPreviewMargin, bottom, kClientWidth - 2 * kPreviewMargin, kStatusHeight);
  // The area may have changed size, so the picture has to be shown again for it.
  ShowPreviewImage();
}
// ---- showing the settings

void TFormMain::ShowSettings() {
  // Since no change handler fires, nothing here redraws the subtitle text in the preview; a caller
  // that changed settings has to do that itself.
  const ConversionSettings& settings = session_.Settings;
  ShowListIndex(ComboBoxFps, settings.Fps);
  ShowListIndex(ComboBoxVobsubLanguage, settings.Language);
  ShowListIndex(ComboBoxAlign, settings.Align);
  ShowListIndex(ComboBoxOutlineWidth, settings.OutlineWidth);
  ShowOffsets();
  ShowColorBoxes();
}

// With the sliders' signals blocked nothing else would update the numbers beside them, so the
// labels are set here as well, from the stored settings rather than the slider positions.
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

// Unlike the text lists, whose entries are filled once, these are refilled each time, because
// their colours can change with the method chosen in the colour options dialog.
void TFormMain::ShowColorBoxes() {
  const ConversionSettings& settings = session_.Settings;
  quilldeck::ui::ShowColorBox(ColorBoxAntialias, settings.ColorAntialias);
  quilldeck::ui::ShowColorBox(ColorBoxOutline, settings.ColorOutline);
  quilldeck::ui::ShowColorBox(ColorBoxText, settings.ColorText);
}
}  // namespace quilldeck::ui
