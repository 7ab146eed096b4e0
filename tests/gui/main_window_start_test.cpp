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
  Start();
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

void MainWindowTest::ShortcutsAreNamedInTheTooltipsAndWorkEveryTime() {
  Start();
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
    QVERIFY2(c.button->toolTip().endsWith(QStringLiteral("(%1)").arg(QLatin1String(c.keys))),
             qPrintable(c.button->toolTip()));
  }
  form_->show();
  QApplication::setActiveWindow(form_.get());
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  // Ctrl+O asks for a subtitle.
  rec_->open_answers << WriteSrt(Path("keys.srt"), {{"By", "keys"}});
  QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
  QTRY_COMPARE(rec_->open_calls.size(), 1);
  QVERIFY(form_->Flags().SubtitleReady);
  // Ctrl+G generates, and again after the run has set the button's caption back.
  for (int run = 1; run <= 2; ++run) {
    QFile::remove(Path("keys.idx"));
    QTest::keyClick(form_.get(), Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(TimestampLines(Path("keys.idx")), 1);
    QCOMPARE(form_->BitBtnGenerateVobsub->text(), QStringLiteral("Generate"));
  }
  // During a run Ctrl+G aborts it: pressed from between the lines, as a click on "Abort" would be.
  WriteSrt(Path("long.srt"), {{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}});
  Load(Path("long.srt"));
  int lines = 0;
  form_->Session().OnLineRendered = [&](const TSubtitleLine&, const TLinePicture&) {
    if (++lines == 2) QTest::keyClick(form_.get(), Qt::Key_G, Qt::ControlModifier);
  };
  rec_->Clear();
  form_->BitBtnGenerateVobsub->click();
  QCOMPARE(form_->Session().LastOutcome(), RunOutcome::kAborted);
  QVERIFY(TimestampLines(Path("long.idx")) < 5);
}

// No settings file: the Defaults, with reading real-world files and wrapping on; closing writes them.
void MainWindowTest::FirstStartIsTheDefaultsWithReadingAndWrapping() {
  Create();
  form_->FormActivate();
  const ConversionSettings& s = form_->Settings();
  QCOMPARE(form_->ComboBoxFps->currentText(), QStringLiteral("25.000"));
  QCOMPARE(form_->ComboBoxVobsubLanguage->currentIndex(), 41);
  QCOMPARE(form_->ComboBoxOutlineWidth->currentText(), QStringLiteral("3"));
  QCOMPARE(form_->TrackBarOffset->value(), 30);
  QCOMPARE(s.FontName, std::string("Arial"));
  QCOMPARE(s.FontSize, 20);
  QCOMPARE(form_->FormColorOptions().Method(), 2);
  QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0xFF, 0xFF));
  QVERIFY(form_->FormColorOptions().CheckBoxReadRealWorldFiles->isChecked());
  QVERIFY(form_->FormColorOptions().CheckBoxWrapRows->isChecked());
  QVERIFY(s.TolerantReader && s.WrapRows);
  QVERIFY(!s.Forced && !s.Anamorphic && !s.PaletteFile);
  CheckWholeFrameInView();
  form_->close();
  const QByteArray ini = ReadAll(Path(kSettingsFile));
  for (const char* line : {"Fps=2", "Language=41", "FontName=Arial", "FontSize=20", "Offset=30",
                           "OutlineWidth=1", "Method=2", "ReadRealWorldFiles=1", "WrapLongRows=1"}) {
    QVERIFY2(ini.contains(QByteArray(line) + '\n'), line);
  }
}

// A short Cyrillic file in windows-1251 at a first start: the language the list starts on (Greek) is
// no hint, the letters come out right, and the status line says what was read.
void MainWindowTest::Cp1251FileReadsAsCyrillicAtAFirstStart() {
  Create();
  form_->FormActivate();
  const QString path = Path("russian.srt");
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // "Привет, мир!" / "Как дела?" in windows-1251.
    file.write(
        "1\r\n00:00:01,000 --> 00:00:03,000\r\n"
        "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!\r\n\xCA\xE0\xEA \xE4\xE5\xEB\xE0?\r\n\r\n");
  }
  Load(path);
  QVERIFY2(rec_->errors.isEmpty(), qPrintable(rec_->errors.join('\n')));
  QCOMPARE(ListEntries(), QStringList{QStringLiteral(u"Привет, мир!|Как дела?")});
  QVERIFY2(form_->LabelStatus->text().contains(QStringLiteral("windows-1251")),
           qPrintable(form_->LabelStatus->text()));
  QVERIFY(!form_->LabelStatus->text().contains(QStringLiteral("could not be read")));

  // With the exact reader the same bytes cannot be read: the status line says so and where to look.
  form_->BitBtnDefaultsClick();
  rec_->Clear();
  Load(path);
  QVERIFY2(form_->LabelStatus->text().contains(QStringLiteral("could not be read")),
           qPrintable(form_->LabelStatus->text()));
  QVERIFY(form_->LabelStatus->text().contains(QStringLiteral("Read real-world subtitle files")));
}

void MainWindowTest::StatusLineNamesWhatTheReaderLeft_data() {
  QTest::addColumn<bool>("first_start");  // the tolerant reader; else Defaults, the exact readers
  QTest::addColumn<QStringList>("said");
  QTest::addColumn<QStringList>("not_said");
  QTest::newRow("exact readers") << false
                                 << QStringList{"1 subtitles have a third row", "{\\an8}", "Read real-world"}
                                 << QStringList{"could not be read"};
  QTest::newRow("tolerant reader") << true << QStringList{"SRT in UTF-8"}
                                   << QStringList{"third row", "{\\an8}", "could not be read"};
}

void MainWindowTest::StatusLineNamesWhatTheReaderLeft() {
  QFETCH(bool, first_start);
  QFETCH(QStringList, said);
  QFETCH(QStringList, not_said);
  Create();
  form_->FormActivate();
  if (!first_start) form_->BitBtnDefaultsClick();
  QFile file(Path("top.srt"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("1\r\n00:00:01,000 --> 00:00:03,000\r\n{\\an8}At the top\r\nsecond\r\nthird\r\n\r\n");
  file.close();
  Load(Path("top.srt"));
  const QString status = form_->LabelStatus->text();
  for (const QString& text : said) QVERIFY2(status.contains(text), qPrintable(status));
  for (const QString& text : not_said) QVERIFY2(!status.contains(text), qPrintable(status));
}

// Run from a batch file over ssh or by cron: no display, no window, the pair written, exit 0.
void MainWindowTest::UnattendedProgramWithoutADisplayMakesNoWindow() {
  const QString subtitle = WriteSrt(Path("headless.srt"), {{"No", "display"}});
  QProcess program;
  program.setWorkingDirectory(dir_->path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(QUILLDECK_GUI_PROGRAM), UnattendedArguments(subtitle));
  QVERIFY(program.waitForFinished(120000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QCOMPARE(TimestampLines(Path("headless.idx")), 1);
  QVERIFY(!QFile::exists(Path(kSettingsFile)));

  // A subtitle that cannot be read ends with a message on stderr and a non-zero code, not a window.
  program.start(QStringLiteral(QUILLDECK_GUI_PROGRAM), UnattendedArguments(Path("missing.srt")));
  QVERIFY(program.waitForFinished(120000));
  QCOMPARE(program.exitCode(), 1);
  QVERIFY(program.readAllStandardError().contains("missing.srt"));
}

// The lines "Add to batch" writes run where there is no display: one job with the fifteen parameters,
// one with an option they do not carry; the name typed without an ending gets ".sh".
void MainWindowTest::BatchFileRunsWithoutADisplay() {
  Start();
  QDir().mkdir(Path("films"));
  QVERIFY(QDir::setCurrent(Path("films")));
  WriteSrt(Path("films/plain.srt"), {{"Plain", "job"}});
  WriteSrt(Path("films/forced.srt"), {{"Forced", "job"}});
  rec_->open_answers << QStringLiteral("plain.srt");  // relative: the line must name it from the root
  form_->BitBtnLoadSrtTxt->click();
  rec_->save_answers << Path("jobs");
  form_->BitBtnAddBatch->click();
  Load(Path("films/forced.srt"));
  rec_->modal_script = [](QDialog& dialog) {
    auto& options = static_cast<TFormColorOptions&>(dialog);
    options.CheckBoxForced->click();
    options.CheckBoxReadRealWorldFiles->click();
    options.BitBtnClose->click();
  };
  form_->BitBtnColorOptions->click();
  Load(Path("films/forced.srt"));
  form_->BitBtnAddBatch->click();
  QVERIFY2(rec_->errors.isEmpty(), qPrintable(rec_->errors.join('\n')));
  QCOMPARE(form_->BatchFileName(), Path("jobs.sh").toStdString());
  const QByteArray script = ReadAll(Path("jobs.sh"));
  QVERIFY2(script.contains("quilldeck-cli' '" + Path("films/plain.srt").toUtf8() + "' 'Arial' '1'"),
           script.constData());
  QVERIFY2(script.contains("quilldeck-cli' 'convert' '" + Path("films/forced.srt").toUtf8() + "'"),
           script.constData());
  QVERIFY2(script.contains("'--forced'"), script.constData());
  // The encoding the window read the file in goes with it.
  QVERIFY2(script.contains("'--encoding' 'UTF-8'"), script.constData());

  QProcess run;
  run.setWorkingDirectory(dir_->path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  run.setProcessEnvironment(env);
  run.start(Path("jobs.sh"), {});
  QVERIFY(run.waitForFinished(120000));
  QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
  QCOMPARE(TimestampLines(Path("films/plain.idx")), 1);
  QCOMPARE(TimestampLines(Path("films/forced.idx")), 1);
  QVERIFY(ReadAll(Path("films/forced.idx")).contains("forced subs: ON"));
}
