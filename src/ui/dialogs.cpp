#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>

namespace quilldeck::ui {
namespace {

void Box(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  // The texts break their lines with CR LF; Qt's labels break at LF and would show the CR.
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
  return QFileDialog::getOpenFileName(parent, title, StartDirectory(current), filter);
}

QString QtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& current) {
  // No overwrite question: the batch file is appended to, never replaced.
  return QFileDialog::getSaveFileName(parent, title, StartDirectory(current), filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

std::optional<QFont> QtDialogs::ChooseFont(QWidget* parent, const QFont& initial) {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, parent);
  if (!ok) return std::nullopt;
  return font;
}

void QtDialogs::ShowModal(QDialog& dialog) {
  dialog.exec();
}

void QtDialogs::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

}  // namespace quilldeck::ui
