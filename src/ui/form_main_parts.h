// Pieces the main window's source files share: the window's fixed places and texts, and the small
// helpers that make and fill its controls.
#pragma once

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <exception>
#include <span>
#include <string_view>

#include "job/conversion_settings.h"
#include "subtitle/subtitle.h"
#include "ui/form_main.h"

namespace quilldeck::ui::main_window {

inline constexpr int kClientWidth = 780;
// The smallest height the window takes; on a screen with room it is as tall as the panel, a whole PAL
// frame and the status line (ClientHeightForScreen).
inline constexpr int kClientHeight = 630;

// The preview fills the room beside the panel; a frame that does not fit is scaled down, never cut.
inline constexpr int kPalFrameHeight = 576;
inline constexpr int kPreviewMargin = 4;
// Two lines: the file read, then any warnings.
inline constexpr int kStatusHeight = 34;
// Room left on the screen for the window's title bar and frame.
inline constexpr int kWindowFrameAllowance = 40;

// The settings panel and the places that change with the groups shown or hidden.
inline constexpr int kPanelHeightFull = 166;
inline constexpr int kPanelHeightCompact = 50;
inline constexpr int kButtonsTopFull = 124;
inline constexpr int kButtonsTopCompact = 4;
inline constexpr int kListTopFull = 76;
inline constexpr int kListHeightFull = 76;
inline constexpr int kListTopCompact = 4;
inline constexpr int kListHeightCompact = 34;
// Where the list sits before the first toggle or Defaults click.
inline constexpr int kListTopAtStart = 88;
inline constexpr int kListHeightAtStart = 64;
inline constexpr int kListLeft = 4;
inline constexpr int kListWidth = 210;
inline constexpr int kProgressBarHeight = 10;

inline constexpr int kPictureButtonSize = 26;

inline const QString kCaptionLoading = QStringLiteral("Quilldeck By Brenholt Loading Subtitle...");
inline const QString kCaptionChecking = QStringLiteral("Quilldeck By Brenholt Checking Subtitle Length...");
inline const QString kLoadSrtText = QStringLiteral("Load SRT");
inline const QString kPalDialogTitle = QStringLiteral("Load 720x576 PAL image");
inline const QString kPalDialogFilter = QStringLiteral("Load your PAL 720x576 BMP (*.bmp)");
inline const QString kNtscDialogTitle = QStringLiteral("Load 720x480 NTSC image");
inline const QString kNtscDialogFilter = QStringLiteral("Load your NTSC 720x480 BMP (*.bmp)");
// The batch file is a script for the system's own shell.
#ifdef Q_OS_WIN
inline const QString kBatchFilter = QStringLiteral("*.bat (*.bat)");
#else
inline const QString kBatchFilter = QStringLiteral("*.sh (*.sh)");
#endif

inline constexpr std::string_view kSampleRow1 = "Rethymno";
inline constexpr std::string_view kSampleRow2 = "Crete Hellas";

QString FromUtf8(std::string_view text);
// The client height for the screen the window opens on: room for the whole frame where the screen
// allows, never less than kClientHeight.
int ClientHeightForScreen();
// The Open dialog's filter: every form the active reader takes.
QString SubtitleFilter(bool tolerant);
// What a reader left in the loaded lines that the user should hear of: characters that could not be
// decoded (U+FFFD), and from the exact readers third rows (not drawn) and markup kept as text.
struct ReadProblems {
  int Unreadable = 0;
  int ThirdRows = 0;
  int Tags = 0;
};
ReadProblems FindReadProblems(const TSubtitle& subtitle);
QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top);
QPushButton* AddButton(QWidget* parent, const QString& caption, QRect place,
                       QStyle::StandardPixmap picture = QStyle::SP_CustomBase);
QComboBox* AddPickList(QWidget* parent, QRect place);
void FillTextList(QComboBox* box, std::span<const std::string_view> entries);
// Refills a colour list with swatches and chooses its entry, without firing its change handler.
void ShowColorBox(QComboBox* box, const ColorBox& colors);
// Chooses an entry without firing the list's change handler.
void ShowListIndex(QComboBox* box, int index);
// A keyboard shortcut for a button, named in its tooltip after what the button does.
void SetShortcut(QPushButton* button, const QKeySequence& keys, const QString& what);

}  // namespace quilldeck::ui::main_window

namespace quilldeck::ui {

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

}  // namespace quilldeck::ui
