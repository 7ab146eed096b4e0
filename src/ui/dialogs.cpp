#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPointer>

namespace quilldeck::ui {
namespace {

// Hands the keyboard back to the window a dialog was opened from once the dialog closes. A window
// manager does that itself; without one (a kiosk session, Xvfb) the window would stay deaf to its
// shortcuts after the first dialog.
class RefocusAfter {
 public:
  explicit RefocusAfter(QWidget* parent) : parent_(parent) {}
  ~RefocusAfter() {
    if (parent_ != nullptr && parent_->isVisible()) parent_->window()->activateWindow();
  }
  RefocusAfter(const RefocusAfter&) = delete;
  RefocusAfter& operator=(const RefocusAfter&) = delete;

 private:
  QPointer<QWidget> parent_;
};

void Box(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  // The texts break their lines with CR LF; Qt's labels break at LF and would show the CR.
  const RefocusAfter refocus(parent);
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon, QApplication::applicationDisplayName(), shown, QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

// Where a file dialog opens: beside the name it held before.
QString StartDirectory(const QString& current) {
  return current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
}

}  // namespace

void QtDialogs::Message(QWidget* parent, const QString& text) {
  Box(parent, QMessageBox::Information, text);
}

void QtDialogs::Error(QWidget* parent, const QString& text) {
  Box(parent, QMessageBox::Critical, text);
}

QString QtDialogs::OpenFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& current) {
  const RefocusAfter refocus(parent);
  return QFileDialog::getOpenFileName(parent, title, StartDirectory(current), filter);
}

QString QtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& current) {
  // No overwrite question: the batch file is appended to, never replaced.
  const RefocusAfter refocus(parent);
  return QFileDialog::getSaveFileName(parent, title, StartDirectory(current), filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

std::optional<QFont> QtDialogs::ChooseFont(QWidget* parent, const QFont& initial) {
  const RefocusAfter refocus(parent);
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, parent);
  if (!ok) return std::nullopt;
  return font;
}

void QtDialogs::ShowModal(QDialog& dialog) {
  const RefocusAfter refocus(dialog.parentWidget());
  dialog.exec();
}

void QtDialogs::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

}  // namespace quilldeck::ui
