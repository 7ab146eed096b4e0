// Everything the windows ask of a person or of the window system's modal loops goes through this one
// interface: message boxes, file and font dialogs, showing a dialog modally, and the event processing
// a generation run does between lines. The program uses QtDialogs; the GUI tests put a recorder in its
// place that returns scripted answers.
#pragma once

#include <QFont>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace quilldeck::ui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Modal boxes with one OK button and the application's title; they return when closed.
  virtual void Message(QWidget* parent, const QString& text) = 0;
  virtual void Error(QWidget* parent, const QString& text) = 0;

  // File dialogs. `filter` is in Qt's form ("Description (*.a *.b)"); `current` is the name the
  // dialog held before. The result is the name the dialog holds afterwards; empty when it holds none.
  virtual QString OpenFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& current) = 0;
  virtual QString SaveFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& current) = 0;

  // The font dialog starting from `initial`; nothing when the user cancels.
  virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) = 0;

  // Shows one of the program's own dialogs modally and returns when it is hidden again.
  virtual void ShowModal(QDialog& dialog) = 0;

  // Lets the window system handle its queued events once.
  virtual void ProcessPendingEvents() = 0;
};

// The real thing: QMessageBox, QFileDialog, QFontDialog, QDialog::exec, QCoreApplication::processEvents.
class QtDialogs : public Dialogs {
 public:
  void Message(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
  QString OpenFile(QWidget* parent, const QString& title, const QString& filter,
                   const QString& current) override;
  QString SaveFile(QWidget* parent, const QString& title, const QString& filter,
                   const QString& current) override;
  std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
  void ShowModal(QDialog& dialog) override;
  void ProcessPendingEvents() override;
};

}  // namespace quilldeck::ui
