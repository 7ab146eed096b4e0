// What every test of the main window starts from: a window over a temporary working directory (where
// its settings file lives), with the recorder its dialogs answer from.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "recorder.h"
#include "ui/form_main.h"

namespace quilldeck::ui {

inline const QString kSettingsFile = QStringLiteral("QuilldeckSettings.ini");

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WindowFixture {
 protected:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TFormMain> form_;
  Recorder* rec_ = nullptr;

  // For the test class's init and cleanup slots.
  void EnterTemporaryDir() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
  }
  void LeaveTemporaryDir() {
    form_.reset();
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
  }

  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = Path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
  }

  // A main window over the temporary working directory, not yet activated.
  void Create(const QStringList& arguments = {}) {
    form_.reset();
    auto recorder = std::make_unique<Recorder>();
    rec_ = recorder.get();
    form_ = std::make_unique<TFormMain>(arguments, std::move(recorder));
  }
  // An interactive start, then the Defaults button (the state every user knows) unless `defaults` is
  // false.
  void Start(bool defaults = true) {
    Create();
    form_->FormActivate();
    if (defaults) form_->BitBtnDefaultsClick();
    rec_->Clear();
  }
  // Loads a file through the window's button, the Open dialog answering with `path`.
  void Load(const QString& path) {
    rec_->open_answers << path;
    form_->BitBtnLoadSrtTxt->click();
  }
  QStringList ListEntries() const {
    QStringList entries;
    for (int i = 0; i < form_->ListBoxPreview->count(); ++i)
      entries << form_->ListBoxPreview->item(i)->text();
    return entries;
  }
};

}  // namespace quilldeck::ui
