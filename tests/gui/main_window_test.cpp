// The main window driven as a user would: loading, generating, aborting, the batch file and the
// settings file. Every box and dialog is answered by the Recorder; the settings file lives in a
// temporary working directory.
#include "main_window_test.h"

// Qt Test calls this before each test function, and again for each row of a data-driven one, so no
// row sees the files or settings left by the row before.
void MainWindowTest::init() {
  EnterTemporaryDir();
}

// Runs after a failed test too: a failing QVERIFY returns from the test function at once, so the
// way back out of the directory can't stand at the end of a test.
void MainWindowTest::cleanup() {
  LeaveTemporaryDir();
}

// The last three columns describe one outcome together. A refused load lists nothing, sets neither
// flag and leaves a single message.
void MainWindowTest::LoadFillsListAndFlags_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QByteArray>("content");  // null: no file is written
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<bool>("ready");
  QTest::addColumn<QStringList>("boxes");
  QTest::newRow("two-row and one-row subtitles")
      << "movie.srt"
      << QByteArray(
             "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\nWorld\r\n\r\n"
             "2\r\n00:00:03,000 --> 00:00:04,000\r\nSingle\r\n\r\n")
      << QStringList{"Hello|World", "Single"} << true << QStringList{kLoadedMessage};
  // The name matches the dialog's *.txt filter, so the refusal comes from the content. Its message
  // lacks the "error: " prefix that the other refusals carry.
  QTest::newRow("unsupported format")
      << "notes.txt" << QByteArray("just some notes\nand more\n") << QStringList{} << false
      << QStringList{"Unsupported Subtitle Format !"};
  QTest::newRow("missing file") << "gone.srt" << QByteArray() << QStringList{} << false
                                << QStringList{"error: File not found"};
  // Times the index cannot hold are refused at the load, naming the line, before anything is listed.
  QTest::newRow("negative start")
      << "early.srt"
      << QByteArray(
             "1\r\n00:00:01,000 --> 00:00:02,000\r\nFine\r\n\r\n"
             "2\r\n-1:00:00,000 --> 00:00:03,000\r\nEarly\r\n")
      << QStringList{} << false
      << QStringList{
             "error: line 6: the start time -01:00:00:000 is negative; an index holds times from "
             "00:00:00:000 to 99:59:59:999"};
  // An arrow without an end time doesn't make a timing line, so the reader ends up with no
  // subtitle at all and reports that instead of loading an empty list.
  QTest::newRow("no timing line") << "empty.srt" << QByteArray("1\r\n00:00:01,000 -->\r\n") << QStringList{}
                                  << false
                                  << QStringList{
                                         "error: no subtitle found: no line is a timing line "
                                         "(\"00:00:01,000 --> 00:00:02,500\" in an SRT file, "
                                         "\"{25}{50}text\" in a frame-based one)"};
}

void MainWindowTest::LoadFillsListAndFlags() {
  QFETCH(QString, file_name);
  QFETCH(QByteArray, content);
  QFETCH(QStringList, entries);
  QFETCH(bool, ready);
  QFETCH(QStringList, boxes);
  Start();
  const QString path = Path(file_name);
  if (!content.isNull()) {
    // Leaving this block destroys the QFile, which flushes and closes it. Load must come after
    // that or it could read an incomplete file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  Load(path);
  QCOMPARE(rec_->open_calls.size(), 1);
  QCOMPARE(rec_->open_calls[0].filter, QStringLiteral("Subtitles (*.srt *.txt *.sub);;All files (*)"));
  QCOMPARE(ListEntries(), entries);
  QCOMPARE(form_->Flags().SubtitleReady, ready);
  QCOMPARE(form_->Flags().WidthCheckPassed, ready);
  QCOMPARE(rec_->boxes, boxes);
  // After a refusal the edit field shows "Load SRT" and not the path that was tried, so the path
  // stands there only for a subtitle that is loaded.
  QCOMPARE(form_->EditLoadSrt->text(), ready ? path : QStringLiteral("Load SRT"));
  QCOMPARE(form_->windowTitle(), kMainCaption);
  // Checked only for a successful load, which selects the first entry; after a refusal the list is
  // empty and has no row 0.
  if (ready) QCOMPARE(form_->ListBoxPreview->currentRow(), 0);
}

void MainWindowTest::CancelledLoadKeepsTheLoadedSubtitle() {
  Start();
  const QString path = WriteSrt(Path("a.srt"), {{"First", ""}});
  Load(path);
  QVERIFY(form_->Flags().SubtitleReady);
  // This copy keeps its own pixels through QImage's implicit sharing, so a repaint of the preview
  // after the cancelled dialog would show up as a difference.
  const QImage shown = form_->PreviewImage();
  rec_->Clear();
  form_->BitBtnLoadSrtTxt->click();  // no answer queued: cancelled
  QVERIFY(rec_->boxes.isEmpty());
  QVERIFY(form_->Flags().SubtitleReady);
  QCOMPARE(form_->EditLoadSrt->text(), path);
  QCOMPARE(ListEntries(), QStringList{"First"});
  QCOMPARE(form_->PreviewImage(), shown);
  // Generate still converts it.
  form_->BitBtnGenerateVobsub->click();
  QCOMPARE(TimestampLines(Path("a.idx")), 1);
}

// Each subtitle gives one timestamp line in the index however many rows it has: "One|Two", "Three"
// and "Four" make 3, not 4.
void MainWindowTest::GenerateWritesThreeFilesAndShowsHelp() {
  Start();
  Load(WriteSrt(Path("movie.srt"), {{"One", "Two"}, {"Three", ""}, {"Four", ""}}));
  rec_->Clear();
  form_->BitBtnGenerateVobsub->click();
  QVERIFY2(rec_->errors.isEmpty(), qPrintable(rec_->errors.join('\n')));
  QCOMPARE(TimestampLines(Path("movie.idx")), 3);
  const QByteArray sub = ReadAll(Path("movie.sub"));
  // Needed beside the size check that follows: an empty file has size 0, and 0 % 2048 is 0, so it
  // would pass as whole blocks.
  QVERIFY(!sub.isEmpty());
  QCOMPARE(sub.size() % 2048, 0);
  const QByteArray help = ReadAll(Path("movie.Quilldeck_Help.txt"));
  QVERIFY(!help.isEmpty());
  // The one message is the help text itself.
  QCOMPARE(rec_->messages, QStringList{QString::fromUtf8(help)});
  QCOMPARE(form_->BitBtnGenerateVobsub->text(), QStringLiteral("Generate"));
  QVERIFY(form_->GroupBoxInput->isEnabled());
  // The preview keeps the last subtitle as it was rendered: on key blue.
  QCOMPARE(form_->PreviewImage().pixel(0, 0), qRgb(0, 0, 255));
}

// Both clicks go to the same button. The outer one starts the run and returns only when the run is
// over; the inner one, made from the hook, arrives while the run is still on the stack and there
// means abort.
void MainWindowTest::AbortBetweenLinesStopsAfterThatLine() {
  Start();
  std::vector<Row> rows;
  for (int i = 1; i <= 10; ++i) rows.push_back({QStringLiteral("Line %1").arg(i), ""});
  Load(WriteSrt(Path("ten.srt"), rows));
  rec_->Clear();
  // Restarted just before the run so that the hook's call numbers count from its beginning; call 1
  // has to fall inside the run for the button states to be those of a running conversion.
  rec_->pending_event_calls = 0;
  bool disabled_during_run = false;
  rec_->on_pending_events = [&](int call) {
    if (call == 1) {
      // The states are kept in a variable and verified after the run, because a failing QVERIFY in
      // here would return from the lambda only and the test would carry on.
      disabled_during_run = !form_->GroupBoxInput->isEnabled() && !form_->BitBtnAddBatch->isEnabled() &&
                            form_->BitBtnGenerateVobsub->isEnabled() &&
                            form_->BitBtnGenerateVobsub->text() == QStringLiteral("Abort");
    }
    // The Abort click arrives while the run lets the window system handle events before line 4.
    if (call == 4) form_->BitBtnGenerateVobsub->click();
  };
  form_->BitBtnGenerateVobsub->click();
  QVERIFY(disabled_during_run);
  QCOMPARE(rec_->boxes, QStringList{"Operation Aborted"});
  QCOMPARE(TimestampLines(Path("ten.idx")), 4);
  // The help text belongs to a completed run, so an aborted one leaves the index without it.
  QVERIFY(!QFile::exists(Path("ten.Quilldeck_Help.txt")));
  QCOMPARE(form_->BitBtnGenerateVobsub->text(), QStringLiteral("Generate"));
  QVERIFY(form_->GroupBoxInput->isEnabled());
  QVERIFY(form_->Session().RunStopped());
}

void MainWindowTest::GenerateRefusesWithoutSubtitle() {
  Start();
  form_->BitBtnGenerateVobsub->click();
  QCOMPARE(rec_->boxes, QStringList{"Please load a Srt/Sub/Txt subtitle."});
  QCOMPARE(form_->BitBtnGenerateVobsub->text(), QStringLiteral("Generate"));
}

// The close request arrives inside the run's own event handling. The run has to unwind first, with
// its usual abort message, and the settings must still reach the file.
void MainWindowTest::ClosingDuringARunAbortsItAndStillSaves() {
  Start();
  std::vector<Row> rows;
  for (int i = 1; i <= 6; ++i) rows.push_back({QStringLiteral("Line %1").arg(i), ""});
  Load(WriteSrt(Path("six.srt"), rows));
  rec_->Clear();
  rec_->pending_event_calls = 0;
  rec_->on_pending_events = [&](int call) {
    if (call == 2) form_->close();
  };
  // Without this the window would never have been visible, and the last check would hold even if
  // the close had been ignored.
  form_->show();
  form_->BitBtnGenerateVobsub->click();
  QCOMPARE(rec_->boxes, QStringList{"Operation Aborted"});
  QCOMPARE(TimestampLines(Path("six.idx")), 2);
  QVERIFY(QFile::exists(kSettingsFile));
  QVERIFY(!form_->isVisible());
}

void MainWindowTest::SettingsAreWrittenOnCloseAndReadBack() {
  {
    // The keys are in lower case on purpose: they must be found whatever their case, and saving
    // must update them in place, keeping their spelling and the section the program doesn't know.
    QFile file(kSettingsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "[Foreign]\r\nkeep=me\r\n[settings]\r\nfps=3\r\nlanguage=29\r\noffset=1000\r\noffsetor=5\r\n"
        "fontname=Times New Roman\r\nfontsize=24\r\nmethod=3\r\n");
  }
  Create();
  form_->FormActivate();
  // A reference into the form, so it follows the track bar changes below. It belongs to this form
  // only; after the second Create the settings are asked for anew.
  const ConversionSettings& s = form_->Settings();
  QCOMPARE(s.Fps, 3);
  QCOMPARE(s.Language, 29);
  // Stored values that don't fit are adjusted on reading, not refused: offset 1000 becomes 520 and
  // offsetor 5 becomes 6, and the track bar and its label show the adjusted number.
  QCOMPARE(s.Offset, 520);
  QCOMPARE(s.OffsetOr, 6);
  QCOMPARE(form_->TrackBarOffsetOr->value(), 6);
  QCOMPARE(form_->LabelOffset_or->text(), QStringLiteral("6"));
  QCOMPARE(s.FontName, std::string("Times New Roman"));
  QCOMPARE(form_->FormColorOptions().Method(), 3);
  QCOMPARE(form_->ColorBoxText->count(), 7);
  QCOMPARE(form_->PreviewImage().height(), 480);
  // The step runs once: activating again does not read the file again.
  form_->TrackBarOffsetOr->setValue(-13);
  QCOMPARE(s.OffsetOr, -12);
  form_->FormActivate();
  // A second read of the file would have brought back the 6.
  QCOMPARE(s.OffsetOr, -12);

  form_->close();
  const QByteArray written = ReadAll(kSettingsFile);
  QVERIFY2(written.contains("[Foreign]") && written.contains("keep=me"), written.constData());
  QVERIFY2(written.contains("offsetor=-12"), written.constData());
  // A second key in the program's own spelling, next to the lower-case one, would leave two values
  // for one setting.
  QVERIFY(!written.contains("OffsetOr="));

  // A new form stands for the next start: it has only the file written by the close above to take
  // its values from.
  Create();
  form_->FormActivate();
  QCOMPARE(form_->Settings().OffsetOr, -12);
  QCOMPARE(form_->Settings().Offset, 520);
  QCOMPARE(form_->Settings().FontName, std::string("Times New Roman"));
  QCOMPARE(form_->Settings().Method, 3);
  QVERIFY(rec_->boxes.isEmpty());
}

void MainWindowTest::SettingsFileThatCannotBeWrittenIsReportedAndWindowCloses() {
  Start();
  QVERIFY(QDir().mkdir(kSettingsFile));  // a directory where the file should go
  form_->show();
  form_->close();
  QVERIFY(!form_->isVisible());
  // The failure is reported once and doesn't veto the close, so a settings file that can't be
  // written never traps the user in the window.
  QCOMPARE(rec_->errors.size(), 1);
}

// Off by default: a row too wide is refused as ever. Ticked in Options: the same file loads, its row
// wrapped in the preview, and the choice is stored for the next start.
void MainWindowTest::WrapLongRowsOptionLetsAWideRowThroughAndIsStored() {
  Start();
  const QString wide =
      WriteSrt(Path("wide.srt"),
               {{"An ordinary subtitle row of ordinary words that runs on far too long for the frame", ""}});
  Load(wide);
  QVERIFY(!form_->Flags().SubtitleReady);
  QCOMPARE(rec_->boxes.size(), 1);
  QVERIFY(rec_->boxes[0].contains("is too long"));

  rec_->Clear();
  // The tick reaches the settings at once, without closing the options dialog, but the refused
  // file isn't loaded by it and has to be loaded again.
  form_->FormColorOptions().CheckBoxWrapRows->setChecked(true);
  QVERIFY(form_->Settings().WrapRows);
  Load(wide);
  QVERIFY(form_->Flags().SubtitleReady);
  QCOMPARE(rec_->boxes, QStringList{kLoadedMessage});
  rec_->Clear();
  // Draws the selected subtitle again. With the boxes cleared just before, a width complaint from
  // the preview itself would be seen here.
  form_->ListBoxPreviewClick();
  QVERIFY(rec_->boxes.isEmpty());

  form_->close();
  QVERIFY(ReadAll(kSettingsFile).contains("WrapLongRows=1"));
  Create();
  form_->FormActivate();
  QVERIFY(form_->Settings().WrapRows);
  QVERIFY(form_->FormColorOptions().CheckBoxWrapRows->isChecked());
}

// The refusals have an order: first a missing subtitle, then a failed width check, and only when
// both are in order is a file name asked for.
void MainWindowTest::BatchRefusesInOrderThenAppendsTwoJobsToOneFile() {
  Start();
  form_->BitBtnAddBatch->click();
  QCOMPARE(rec_->boxes, QStringList{"Load a Srt/Sub/Txt"});
  QVERIFY(rec_->save_calls.isEmpty());

  const QString subtitle = WriteSrt(Path("wide.srt"), {{"A fairly long subtitle row", ""}});
  Load(subtitle);
  // A font so large that the re-check fails: the subtitle stays ready, the width check does not.
  rec_->Clear();
  rec_->font_answer = QFont("Arial", 64);
  form_->BitBtnSelectFont->click();
  QCOMPARE(rec_->boxes.size(), 2);
  QVERIFY(rec_->boxes[0].endsWith("\r\nis too long."));
  QVERIFY(rec_->boxes[1].endsWith("is too long. Please use a smaler font size."));
  // Unlike a load that fails the width check, a font change keeps the subtitle and its list
  // entries, so choosing a smaller font is enough to recover.
  QVERIFY(form_->Flags().SubtitleReady);
  QVERIFY(!form_->Flags().WidthCheckPassed);
  QCOMPARE(ListEntries(), QStringList{"A fairly long subtitle row"});
  rec_->Clear();
  form_->BitBtnAddBatch->click();
  QCOMPARE(rec_->boxes, QStringList{"Please use smaller fonts."});

  rec_->font_answer = QFont("Arial", 20);
  form_->BitBtnSelectFont->click();
  QCOMPARE(rec_->boxes.last(), kLoadedMessage);
  rec_->Clear();
  const QString batch = Path("MyBatch.sh");
  // One answer for two clicks: the second job must go to the file name remembered from the first,
  // without another dialog.
  rec_->save_answers << batch;
  form_->BitBtnAddBatch->click();
  form_->BitBtnAddBatch->click();
  QCOMPARE(rec_->save_calls.size(), 1);
  QCOMPARE(rec_->save_calls[0].filter, QStringLiteral("*.sh (*.sh)"));
  QCOMPARE(rec_->boxes,
           QStringList({"Job added to Batch file: " + batch, "Job added to Batch file: " + batch}));
  int jobs = 0;
  for (const QByteArray& line : ReadAll(batch).split('\n')) {
    if (line.contains("wide.srt")) {
      ++jobs;
      // Words may be quoted for the shell that runs the file.
      const QByteArray words = QByteArray(line).replace('\'', "").replace('"', "");
      // The 20 is the size chosen last, so the job carries the font that passed the check and not
      // the 64 tried before it.
      QVERIFY2(words.contains(" Arial 1 0 20 0 30 -4 1 1 0 2 41 2 2"), line.constData());
    }
  }
  // Adding the same subtitle twice gives two lines: the file is appended to, neither overwritten
  // nor cleared of duplicates.
  QCOMPARE(jobs, 2);
}

// Supplies main() with a QApplication and runs the tests of the whole class, including those
// defined in other source files, so it may stand in only one of them.
QTEST_MAIN(MainWindowTest)
