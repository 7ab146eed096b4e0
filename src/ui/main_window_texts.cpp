/*
 * Converts UTF-8 text to Qt strings and builds the Open dialog's filter from the reader's list of
 * endings.
 */
#include "ui/main_window_texts.h"

#include <QStringList>

#include "subtitle/tolerant_reader.h"

namespace quilldeck::ui::main_window {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString SubtitleFilter(bool tolerant) {
  QStringList patterns;
  // Endings come without "*.", so it is added here.
  for (const std::string_view ending : ReadableSubtitleExtensions(tolerant))
    patterns << QStringLiteral("*.") + FromUtf8(ending);
  return QStringLiteral("Subtitles (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace quilldeck::ui::main_window
