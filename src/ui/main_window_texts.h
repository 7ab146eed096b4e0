// The main window's fixed texts: captions, the file dialogs' titles and filters, the preview's sample
// rows; and the conversion of the core's UTF-8 to Qt's strings.
#pragma once

#include <QString>
#include <string_view>

namespace quilldeck::ui::main_window {

inline const QString kCaptionLoading = QStringLiteral("Quilldeck By Brenholt Loading Subtitle...");
inline const QString kCaptionChecking = QStringLiteral("Quilldeck By Brenholt Checking Subtitle Length...");
inline const QString kLoadSrtText = QStringLiteral("Load SRT");
inline const QString kPalDialogTitle = QStringLiteral("Load 720x576 PAL image");
inline const QString kPalDialogFilter = QStringLiteral("Load your PAL 720x576 BMP (*.bmp)");
inline const QString kNtscDialogTitle = QStringLiteral("Load 720x480 NTSC image");
inline const QString kNtscDialogFilter = QStringLiteral("Load your NTSC 720x480 BMP (*.bmp)");
// The batch file is a shell script.
inline const QString kBatchFilter = QStringLiteral("*.sh (*.sh)");

inline constexpr std::string_view kSampleRow1 = "Rethymno";
inline constexpr std::string_view kSampleRow2 = "Crete Hellas";

QString FromUtf8(std::string_view text);
// The Open dialog's filter: every form the active reader takes.
QString SubtitleFilter(bool tolerant);

}  // namespace quilldeck::ui::main_window
