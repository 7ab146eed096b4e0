// How the main window starts: the unattended run of the fifteen parameters, a subtitle given as the
// only argument, a file dropped on the window, and the keyboard shortcuts.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "main_window_test.h"

void MainWindowTest::UnattendedRunConvertsWithoutMessagesAndEnds() {
  const QString subtitle = WriteSrt(Path("job.srt"), {{"Unattended", "run"}, {"Second", ""}});
  Create(UnattendedArguments(subtitle));
  QSignalSpy end(form_.get(), &TFormMain::endProgramRequested);
  form_->FormActivate();
  QCOMPARE(end.count(), 1);
  QVERIFY2(rec_->boxes.isEmpty(), qPrintable(rec_->boxes.join('\n')));
  QVERIFY(rec_->open_calls.isEmpty());
  QCOMPARE(TimestampLines(Path("job.idx")), 2);
  QVERIFY(QFile::exists(Path("job.Quilldeck_Help.txt")));
  form_.reset();  // ends without closing: the settings file is not written
  QVERIFY(!QFile::exists(kSettingsFile));
}

void MainWindowTest::UnattendedRunWithATooWideLineReportsAndStaysOpen() {
  const QString subtitle = WriteSrt(Path("wide.srt"), {{QString(80, 'W'), ""}});
  Create(UnattendedArguments(subtitle));
  QSignalSpy end(form_.get(), &TFormMain::endProgramRequested);
  form_->FormActivate();
  QCOMPARE(rec_->boxes.size(), 2);
  QVERIFY(
      rec_->boxes[0].endsWith("Please correct the SRT and reload it. You can just use a smaler font size."));
  QCOMPARE(rec_->boxes[1], QStringLiteral("Please load a Srt/Sub/Txt subtitle."));
  QCOMPARE(end.count(), 0);
  QVERIFY(!QFile::exists(Path("wide.idx")));
}

void MainWindowTest::UnattendedRunStopsAtABadNumber() {
  const QString subtitle = WriteSrt(Path("job.srt"), {{"Unattended", "run"}});
  QStringList arguments = UnattendedArguments(subtitle);
  arguments[4] = "big";  // the font size
  Create(arguments);
  QSignalSpy end(form_.get(), &TFormMain::endProgramRequested);
  form_->FormActivate();
  QCOMPARE(rec_->boxes, QStringList{"error: \"big\" is an invalid integer"});
  QCOMPARE(end.count(), 0);
  QVERIFY(!form_->Session().CurrentSubtitle());
  QCOMPARE(form_->Settings().SubtitleFileName, subtitle.toStdString());
  QVERIFY(!QFile::exists(Path("job.idx")));
}

void MainWindowTest::UnattendedProgramExitsWithZeroAndLeavesSettingsAlone() {
  const QString subtitle = WriteSrt(Path("real run.srt"), {{"Through", "the program"}});
  QProcess program;
  program.setWorkingDirectory(dir_->path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(QUILLDECK_GUI_PROGRAM), UnattendedArguments(subtitle));
  QVERIFY(program.waitForFinished(120000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QCOMPARE(TimestampLines(Path("real run.idx")), 1);
  QVERIFY(QFile::exists(Path("real run.Quilldeck_Help.txt")));
  QVERIFY(!QFile::exists(Path(kSettingsFile)));
}

void MainWindowTest::SubtitleGivenAsTheOnlyArgumentLoadsAtStart() {
  const QString subtitle = WriteSrt(Path("opened.srt"), {{"From the file manager", ""}});
  Create({subtitle});
  QVERIFY(!form_->Flags().CommandLineMode);
  form_->FormActivate();
  QVERIFY(rec_->open_calls.isEmpty());
  QVERIFY(form_->Flags().SubtitleReady);
  QCOMPARE(ListEntries(), QStringList{"From the file manager"});
  QCOMPARE(form_->EditLoadSrt->text(), subtitle);
  QCOMPARE(rec_->boxes, QStringList{kLoadedMessage});

  // A file that is not there is reported as the load button would, and the window stays usable.
  Create({Path("gone.srt")});
  form_->FormActivate();
  QCOMPARE(rec_->boxes, QStringList{"error: File not found"});
  QVERIFY(!form_->Flags().SubtitleReady);
}

void MainWindowTest::DroppedFileLoadsAsTheLoadButtonWould() {
  StartWithDefaults();
  const QString subtitle = WriteSrt(Path("dropped.srt"), {{"Dropped", "here"}});
  const auto drag = [this](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form_.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form_.get(), &drop);
    return true;
  };
  QVERIFY(!drag({QUrl::fromLocalFile(subtitle), QUrl::fromLocalFile(Path("other.srt"))}));
  QVERIFY(!drag({QUrl(QStringLiteral("https://example.org/film.srt"))}));
  QVERIFY(rec_->boxes.isEmpty());
  QVERIFY(drag({QUrl::fromLocalFile(subtitle)}));
  QVERIFY(rec_->open_calls.isEmpty());
  QVERIFY(form_->Flags().SubtitleReady);
  QCOMPARE(ListEntries(), QStringList{"Dropped|here"});
  QCOMPARE(form_->EditLoadSrt->text(), subtitle);
}

void MainWindowTest::ShortcutsAreNamedInTheTooltips() {
  StartWithDefaults();
  const struct {
    QPushButton* button;
    const char* keys;
  } cases[] = {
      {form_->BitBtnLoadSrtTxt, "Ctrl+O"},
      {form_->BitBtnGenerateVobsub, "Ctrl+G"},
      {form_->BitBtnAddBatch, "Ctrl+B"},
      {form_->BitBtnAbout, "F1"},
  };
  for (const auto& c : cases) {
    QCOMPARE(c.button->shortcut(), QKeySequence(QString::fromLatin1(c.keys)));
    QVERIFY2(c.button->toolTip().endsWith(QStringLiteral("(%1)").arg(QLatin1String(c.keys))),
             qPrintable(c.button->toolTip()));
  }
  // The shortcut reaches the handler: Ctrl+O asks for a subtitle.
  form_->show();
  QApplication::setActiveWindow(form_.get());
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
  // A button's shortcut clicks it after a short flash.
  QTRY_COMPARE(rec_->open_calls.size(), 1);
}
