/*
 * Asks the desktop to open the address and, if openUrl returns false, shows a modal box that holds
 * the caller until dismissed.
 */
#include "ui/visit_url.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace quilldeck::ui {

void TVisitURL::VisitURL(const QString& url) {
  if (QDesktopServices::openUrl(QUrl(url))) return;
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                        QStringLiteral("Cannot open the web browser for %1").arg(url));
}

}  // namespace quilldeck::ui
