#include "ui/screenshot.h"

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>

#include "ui/dialogs.h"
#include "ui/form_about.h"
#include "ui/form_color_options.h"
#include "ui/form_main.h"

namespace quilldeck::ui {
namespace {

// Nobody is there to answer: the subtitle dialog names the requested file, every other dialog is
// cancelled, and messages go to the error output instead of a box that would block the run.
class UnattendedDialogs : public QtDialogs {
 public:
  explicit UnattendedDialogs(QString subtitle) : subtitle_(std::move(subtitle)) {}

  void Message(QWidget*, const QString& text) override { Print("message", text); }
  void Error(QWidget*, const QString& text) override {
    Print("error", text);
    failed_ = true;
  }
  QString OpenFile(QWidget*, const QString& title, const QString&, const QString&) override {
    return title.isEmpty() ? subtitle_ : QString();
  }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
  void ShowModal(QDialog&) override {}

  bool Failed() const { return failed_; }

 private:
  static void Print(const char* kind, QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "quilldeck screenshot %s: %s\n", kind, text.toLocal8Bit().constData());
  }

  QString subtitle_;
  bool failed_ = false;
};

}  // namespace

QString ScreenshotRequest() {
  return qEnvironmentVariable("QUILLDECK_SCREENSHOT");
}

int RunScreenshot(const QString& png_path) {
  const QString subtitle = qEnvironmentVariable("QUILLDECK_SCREENSHOT_SUBTITLE");
  bool row_ok = false;
  const int row = qEnvironmentVariableIntValue("QUILLDECK_SCREENSHOT_ROW", &row_ok);

  auto dialogs = std::make_unique<UnattendedDialogs>(subtitle);
  UnattendedDialogs& answers = *dialogs;
  TFormMain form(QStringList{}, std::move(dialogs));
  // Skips the interactive start (and with it the settings file): the picture always shows the
  // Defaults, whatever the working directory holds.
  form.SkipActivation();
  form.BitBtnDefaultsClick();
  form.show();
  QCoreApplication::processEvents();
  if (!subtitle.isEmpty()) {
    form.ButtonLoadSrtClick();
    const int count = form.ListBoxPreview->count();
    if (count > 0) {
      form.ListBoxPreview->setCurrentRow(std::clamp(row_ok ? row - 1 : 0, 0, count - 1));
      form.ListBoxPreviewClick();
    }
  }
  QCoreApplication::processEvents();
  // QUILLDECK_SCREENSHOT_WINDOW picks another of the three windows: "about" or "colors".
  const QString window = qEnvironmentVariable("QUILLDECK_SCREENSHOT_WINDOW");
  QWidget* shown = &form;
  if (window == QLatin1String("about")) shown = &form.FormAbout();
  if (window == QLatin1String("colors")) shown = &form.FormColorOptions();
  if (shown != &form) {
    shown->show();
    QCoreApplication::processEvents();
  }
  const QPixmap picture = shown->grab();
  if (!picture.save(png_path, "PNG")) {
    std::fprintf(stderr, "quilldeck screenshot: cannot write %s\n", png_path.toLocal8Bit().constData());
    return 1;
  }
  return answers.Failed() ? 1 : 0;
}

}  // namespace quilldeck::ui
