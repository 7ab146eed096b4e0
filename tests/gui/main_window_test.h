// Shared by the main window's tests: small subtitle files, and the test class whose slots the
// main_window_*_test.cpp files define.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <utility>
#include <vector>
#include "render/line_picture.h"
#include "render/line_renderer.h"
#include "ui/form_about.h"
#include "ui/form_color_options.h"
#include "ui/form_main.h"
#include "ui/preview_picture.h"

#include "recorder.h"
#include "window_fixture.h"

namespace quilldeck::ui {

inline const QString kLoadedMessage = QStringLiteral("Subtitle Style Modified/Loaded Successfully");

// An empty text2 makes a subtitle of one line; text1 is written even when it is empty.
struct Row {
  QString text1;
  QString text2;
};

// An SRT file with one subtitle per row, one second apart.
inline QString WriteSrt(const QString& path, const std::vector<Row>& rows) {
  QFile file(path);
  // qFatal ends the whole test program, so no test goes on to load a file that was not written.
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  QByteArray text;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Row i starts at 1000 + 1000 * i milliseconds and stays for 800, leaving 200 before the next:
    // row 0 runs from 00:00:01,000 to 00:00:01,800. Hours and minutes are fixed at 00:00, so at
    // most 59 rows keep the seconds below 60.
    const int start = 1000 + static_cast<int>(i) * 1000;
    text += QByteArray::number(static_cast<int>(i) + 1) + "\r\n";
    text += QStringLiteral("00:00:%1,%2 --> 00:00:%3,%4\r\n")
                .arg(start / 1000, 2, 10, QChar('0'))
                .arg(start % 1000, 3, 10, QChar('0'))
                .arg((start + 800) / 1000, 2, 10, QChar('0'))
                .arg((start + 800) % 1000, 3, 10, QChar('0'))
                .toUtf8();
    text += rows[i].text1.toUtf8() + "\r\n";
    // A blank line ends an SRT subtitle, so an empty second text is left out rather than written
    // as an empty line.
    if (!rows[i].text2.isEmpty()) text += rows[i].text2.toUtf8() + "\r\n";
    text += "\r\n";
  }
  file.write(text);
  return path;
}

// Counts the subtitles an .idx file lists by their "timestamp: " lines. A file that cannot be
// opened reads as empty and gives 0, the same as one that lists none.
inline int TimestampLines(const QString& idx_path) {
  int count = 0;
  for (const QByteArray& line : ReadAll(idx_path).split('\n'))
    count += line.startsWith("timestamp: ") ? 1 : 0;
  return count;
}

// The fifteen parameters of an unattended run with the default settings.
inline QStringList UnattendedArguments(const QString& subtitle) {
  // The words are known by position alone, in the order of a short batch line: the fifth, 20, is
  // the font size, the fourteenth the frame rate entry and the last the method.
  return {subtitle, "Arial", "1", "0", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "2", "2"};
}

// Stands in for the web browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // Keeps the addresses in call order and opens nothing. A slot taking one QUrl is the form
  // QDesktopServices::setUrlHandler needs.
  void Open(const QUrl& url) { urls << url; }
};

}  // namespace quilldeck::ui

using namespace quilldeck;
using namespace quilldeck::ui;

// QObject has to stay the first base, as moc requires. Qt Test runs the private slots as tests, so
// a helper such as CheckWholeFrameInView belongs outside that section.
class MainWindowTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  // The preview shows the whole frame, scaled down where it must be, beside the panel and above the
  // status line.
  void CheckWholeFrameInView() const {
    const QPixmap shown = form_->Preview->pixmap();
    const QImage& frame = form_->PreviewImage();
    QVERIFY(!shown.isNull());
    QVERIFY2(shown.width() <= form_->Preview->width() && shown.height() <= form_->Preview->height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(form_->Preview->width())
                            .arg(form_->Preview->height())));
    // An anamorphic frame is shown at 16:9 whatever its own line count: 720x576 counts as 720 * 9
    // / 16 = 405 lines here.
    const int frame_height = form_->Settings().Anamorphic ? frame.width() * 9 / 16 : frame.height();
    // Scaling rounds to whole pixels, so one pixel of difference passes: a 720x576 frame shown 360
    // wide should be 360 * 576 / 720 = 288 high.
    QVERIFY(qAbs(shown.height() - shown.width() * frame_height / frame.width()) <= 1);
    // geometry() is relative to the parent widget, so these comparisons hold only while the
    // preview, the panel and the status label are all placed directly on the form.
    QVERIFY(QRect(0, 0, form_->width(), form_->height()).contains(form_->Preview->geometry()));
    QVERIFY(!form_->Preview->geometry().intersects(form_->PanelSettings->geometry()));
    QVERIFY(!form_->Preview->geometry().intersects(form_->LabelStatus->geometry()));
  }

 private slots:
  // init runs before and cleanup after every test function, and again for each row that a _data
  // slot supplies.
  void init();
  void cleanup();
  void LoadFillsListAndFlags_data();
  void LoadFillsListAndFlags();
  void CancelledLoadKeepsTheLoadedSubtitle();
  void GenerateWritesThreeFilesAndShowsHelp();
  void AbortBetweenLinesStopsAfterThatLine();
  void GenerateRefusesWithoutSubtitle();
  void DefaultsResetSettingsAndLayoutButKeepSubtitle();
  void DockAndToggleTwiceRestoreTheLayout();
  void ColorOptionsCloseKeepsTheColorsChosen();
  void ColorPickRedrawsThePreview();
  void ClosingDuringARunAbortsItAndStillSaves();
  void SettingsAreWrittenOnCloseAndReadBack();
  void SettingsFileThatCannotBeWrittenIsReportedAndWindowCloses();
  void WrapLongRowsOptionLetsAWideRowThroughAndIsStored();
  void BatchRefusesInOrderThenAppendsTwoJobsToOneFile();
  void OffsetSlidersRedrawTheSampleBeforeASubtitleIsReady();
  void PreviewShowsTheClickedRowWithTheOutputsRenderer();
  void ClickingARowDrawsItOnceEvenWhenItIsCurrent();
  void BuiltInBackgroundsAreTheFrameSizedBitmaps();
  void DownloadIfoOpensTheArchiveAndKeepsTheDialog();
  void UnattendedRunConvertsWithoutMessagesAndEnds();
  void UnattendedRunWithATooWideLineReportsAndStaysOpen();
  void UnattendedRunStopsAtABadNumber();
  void UnattendedProgramExitsWithZeroAndLeavesSettingsAlone();
  void AboutBoxTexts();
  void SubtitleGivenAsTheOnlyArgumentLoadsAtStart();
  void DroppedFileLoadsAsTheLoadButtonWould();
  void ShortcutsAreNamedInTheTooltipsAndWorkEveryTime();
  void FirstStartIsTheDefaultsWithReadingAndWrapping();
  void Cp1251FileReadsAsCyrillicAtAFirstStart();
  void StatusLineNamesWhatTheReaderLeft_data();
  void StatusLineNamesWhatTheReaderLeft();
  void UnattendedProgramWithoutADisplayMakesNoWindow();
  void BatchFileRunsWithoutADisplay();
  void DvdOptionsReachPreviewOutputAndSettingsFile();
};
