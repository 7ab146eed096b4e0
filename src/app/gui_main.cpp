// The desktop program: the main window (with the colour options dialog and the about box it creates)
// and the event loop. Started with the fifteen conversion parameters it converts one subtitle and ends.
#include <QApplication>

#include "ui/form_main.h"
#include "ui/screenshot.h"
#include "ui/window_pictures.h"

int main(int argc, char** argv) {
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
