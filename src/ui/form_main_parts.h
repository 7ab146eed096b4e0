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
#include "ui/form_main.h"

namespace quilldeck::ui::main_window {

inline constexpr int kClientWidth = 780;
inline constexpr int kClientHeight = 630;

// The preview and where it sits for each dock state.
inline constexpr int kPreviewLeft = 32;
inline constexpr int kPreviewTopDockedTop = 52;
inline constexpr int kPreviewTopDockedBottom = 4;
inline constexpr int kPalFrameHeight = 576;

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
inline const QString kSubtitleFilter = QStringLiteral("*.srt;*.txt (*.srt *.txt)");
inline const QString kTolerantSubtitleFilter =
    QStringLiteral("Subtitles (*.srt *.txt *.sub *.vtt);;All files (*)");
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
