// A stand-in for every modal box and dialog of the windows: it records what was shown and answers from
// a script the test sets up.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/dialogs.h"

namespace quilldeck::ui {

class Recorder : public Dialogs {
 public:
  struct FileDialogCall {
    QString title;
    QString filter;
  };

  QStringList messages;
  QStringList errors;
  // Both kinds of box in the order they were shown, errors marked "error: ".
  QStringList boxes;
  // Answers of the open and save dialogs, taken from the front; an empty queue answers "cancelled".
  QStringList open_answers;
  QStringList save_answers;
  QList<FileDialogCall> open_calls;
  QList<FileDialogCall> save_calls;
  std::optional<QFont> font_answer;
  // Runs while a dialog is shown modally; it must leave the dialog hidden again.
  std::function<void(QDialog&)> modal_script;
  // Runs on every ProcessPendingEvents call with the call's number (from 1).
  std::function<void(int)> on_pending_events;
  int pending_event_calls = 0;

  void Message(QWidget*, const QString& text) override {
    messages << text;
    boxes << text;
  }
  void Error(QWidget*, const QString& text) override {
    errors << text;
    boxes << "error: " + text;
  }
  QString OpenFile(QWidget*, const QString& title, const QString& filter, const QString&) override {
    open_calls.push_back({title, filter});
    return open_answers.isEmpty() ? QString() : open_answers.takeFirst();
  }
  QString SaveFile(QWidget*, const QString& title, const QString& filter, const QString&) override {
    save_calls.push_back({title, filter});
    return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
  }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return font_answer; }
  void ShowModal(QDialog& dialog) override {
    dialog.show();
    if (modal_script) modal_script(dialog);
  }
  void ProcessPendingEvents() override {
    ++pending_event_calls;
    if (on_pending_events) on_pending_events(pending_event_calls);
  }

  void Clear() {
    messages.clear();
    errors.clear();
    boxes.clear();
  }
};

}  // namespace quilldeck::ui
