// The desktop program: the main window (with the colour options dialog and the about box it creates)
// and the event loop. Started with the fifteen conversion parameters it converts one subtitle and ends;
// where there is no display to show a window on (a batch file run over ssh or by cron), it does so
// without one.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "job/command_line.h"
#include "job/user_feedback.h"
#include "ui/form_main.h"
#include "ui/screenshot.h"
#include "ui/window_pictures.h"
#include "vobsub/conversion_driver.h"
#include "vobsub/conversion_session.h"

namespace {

// Messages of a run without a window go to stderr, each naming the subtitle.
class StderrFeedback : public quilldeck::UserFeedback {
 public:
  explicit StderrFeedback(std::string subtitle) : subtitle_(std::move(subtitle)) {}
  void ShowMessage(std::string_view text) override { Print(text); }
  void ShowError(std::string_view text) override { Print(text); }

 private:
  void Print(std::string_view text) const {
    std::fprintf(stderr, "quilldeck: %s: %.*s\n", subtitle_.c_str(), static_cast<int>(text.size()),
                 text.data());
  }
  std::string subtitle_;
};

bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // A platform chosen by name (offscreen, vnc, ...) needs no display server.
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The core's unattended run, as the window takes it with a display: apply, load, check, refill the
// colours, apply the colours, generate. 0 when the pair and its help file are written.
int ConvertWithoutWindow(const quilldeck::CommandLineParameters& params) {
  using namespace quilldeck;
  StderrFeedback feedback(params.At(1));
  ConversionSession session(feedback);
  session.Flags.CommandLineMode = true;
  return RunBatchParameters(session, params) == BatchOutcome::kCompleted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto params = quilldeck::DecideMode(args)) return ConvertWithoutWindow(*params);
  }
  QApplication app(argc, argv);
  // The title of every message box. No display name is set: Qt would append it to the window
  // captions.
  QApplication::setApplicationName(QStringLiteral("Quilldeck"));
  QApplication::setWindowIcon(quilldeck::ui::ProgramIcon());

  if (const QString png = quilldeck::ui::ScreenshotRequest(); !png.isEmpty()) {
    return quilldeck::ui::RunScreenshot(png);
  }

  quilldeck::ui::TFormMain form(QCoreApplication::arguments().mid(1));
  // exit() rather than quit(): quit() would close the window first, and closing writes the settings
  // file, which a successful unattended run leaves alone.
  QObject::connect(
      &form, &quilldeck::ui::TFormMain::endProgramRequested, &app, [] { QCoreApplication::exit(0); },
      Qt::QueuedConnection);
  form.show();
  return QApplication::exec();
}
