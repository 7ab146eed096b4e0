// The desktop program's windows, driven as a user would: clicks, list choices, slider moves. Every box
// and dialog is answered by the Recorder; the settings file lives in a temporary working directory.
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

#include "recorder.h"
#include "render/line_picture.h"
#include "render/line_renderer.h"
#include "ui/form_about.h"
#include "ui/form_color_options.h"
#include "ui/form_main.h"
#include "ui/preview_picture.h"

using namespace quilldeck;
using namespace quilldeck::ui;

namespace {

const QString kLoadedMessage = QStringLiteral("Subtitle Style Modified/Loaded Successfully");
const QString kSettingsFile = QStringLiteral("QuilldeckSettings.ini");

struct Row {
  QString text1;
  QString text2;
};

// An SRT file with one subtitle per row, one second apart.
QString WriteSrt(const QString& path, const std::vector<Row>& rows) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  QByteArray text;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int start = 1000 + static_cast<int>(i) * 1000;
    text += QByteArray::number(static_cast<int>(i) + 1) + "\r\n";
    text += QStringLiteral("00:00:%1,%2 --> 00:00:%3,%4\r\n")
                .arg(start / 1000, 2, 10, QChar('0'))
                .arg(start % 1000, 3, 10, QChar('0'))
                .arg((start + 800) / 1000, 2, 10, QChar('0'))
                .arg((start + 800) % 1000, 3, 10, QChar('0'))
                .toUtf8();
    text += rows[i].text1.toUtf8() + "\r\n";
    if (!rows[i].text2.isEmpty()) text += rows[i].text2.toUtf8() + "\r\n";
    text += "\r\n";
  }
  file.write(text);
  return path;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int TimestampLines(const QString& idx_path) {
  int count = 0;
  for (const QByteArray& line : ReadAll(idx_path).split('\n'))
    count += line.startsWith("timestamp: ") ? 1 : 0;
  return count;
}

// The fifteen parameters of an unattended run with the default settings.
QStringList UnattendedArguments(const QString& subtitle) {
  return {subtitle, "Arial", "1", "0", "20", "0", "30", "-4", "1", "1", "0", "2", "41", "2", "2"};
}

// Stands in for the web browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls << url; }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TFormMain> form_;
  Recorder* rec_ = nullptr;

  QString Path(const QString& name) const { return dir_->filePath(name); }

  // A main window over the temporary working directory, not yet activated.
  void Create(const QStringList& arguments = {}) {
    form_.reset();
    auto recorder = std::make_unique<Recorder>();
    rec_ = recorder.get();
    form_ = std::make_unique<TFormMain>(arguments, std::move(recorder));
  }
  // An interactive start, then the Defaults button: the state every user knows.
  void StartWithDefaults() {
    Create();
    form_->FormActivate();
    form_->BitBtnDefaultsClick();
    rec_->Clear();
  }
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

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
  }
  void cleanup() {
    form_.reset();
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
  }

  void LoadFillsListAndFlags_data() {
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
    QTest::newRow("unsupported format")
        << "notes.txt" << QByteArray("just some notes\nand more\n") << QStringList{} << false
        << QStringList{"Unsupported Subtitle Format !"};
    QTest::newRow("missing file") << "gone.srt" << QByteArray() << QStringList{} << false
                                  << QStringList{"error: File not found"};
  }
  void LoadFillsListAndFlags() {
    QFETCH(QString, file_name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, entries);
    QFETCH(bool, ready);
    QFETCH(QStringList, boxes);
    StartWithDefaults();
    const QString path = Path(file_name);
    if (!content.isNull()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    Load(path);
    QCOMPARE(rec_->open_calls.size(), 1);
    QCOMPARE(rec_->open_calls[0].filter, QStringLiteral("*.srt;*.txt (*.srt *.txt)"));
    QCOMPARE(ListEntries(), entries);
    QCOMPARE(form_->Flags().SubtitleReady, ready);
    QCOMPARE(form_->Flags().WidthCheckPassed, ready);
    QCOMPARE(rec_->boxes, boxes);
    QCOMPARE(form_->EditLoadSrt->text(), ready ? path : QStringLiteral("Load SRT"));
    QCOMPARE(form_->windowTitle(), kMainCaption);
    if (ready) QCOMPARE(form_->ListBoxPreview->currentRow(), 0);
  }

  void CancelledLoadKeepsEarlierSubtitleButNotReady() {
    StartWithDefaults();
    Load(WriteSrt(Path("a.srt"), {{"First", ""}}));
    QVERIFY(form_->Flags().SubtitleReady);
    rec_->Clear();
    form_->BitBtnLoadSrtTxt->click();  // no answer queued: cancelled
    QVERIFY(rec_->boxes.isEmpty());
    QVERIFY(!form_->Flags().SubtitleReady);
    QCOMPARE(form_->EditLoadSrt->text(), QStringLiteral("Load SRT"));
    QCOMPARE(ListEntries(), QStringList{"First"});
  }

  void GenerateWritesThreeFilesAndShowsHelp() {
    StartWithDefaults();
    Load(WriteSrt(Path("movie.srt"), {{"One", "Two"}, {"Three", ""}, {"Four", ""}}));
    rec_->Clear();
    form_->BitBtnGenerateVobsub->click();
    QVERIFY2(rec_->errors.isEmpty(), qPrintable(rec_->errors.join('\n')));
    QCOMPARE(TimestampLines(Path("movie.idx")), 3);
    const QByteArray sub = ReadAll(Path("movie.sub"));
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

  void AbortBetweenLinesStopsAfterThatLine() {
    StartWithDefaults();
    std::vector<Row> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back({QStringLiteral("Line %1").arg(i), ""});
    Load(WriteSrt(Path("ten.srt"), rows));
    rec_->Clear();
    rec_->pending_event_calls = 0;
    bool disabled_during_run = false;
    rec_->on_pending_events = [&](int call) {
      if (call == 1) {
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
    QVERIFY(!QFile::exists(Path("ten.Quilldeck_Help.txt")));
    QCOMPARE(form_->BitBtnGenerateVobsub->text(), QStringLiteral("Generate"));
    QVERIFY(form_->GroupBoxInput->isEnabled());
    QVERIFY(form_->Session().RunStopped());
  }

  void GenerateRefusesWithoutSubtitle() {
    StartWithDefaults();
    form_->BitBtnGenerateVobsub->click();
    QCOMPARE(rec_->boxes, QStringList{"Please load a Srt/Sub/Txt subtitle."});
    QCOMPARE(form_->BitBtnGenerateVobsub->text(), QStringLiteral("Generate"));
  }

  void DefaultsResetSettingsAndLayoutButKeepSubtitle() {
    StartWithDefaults();
    Load(WriteSrt(Path("keep.srt"), {{"Kept", "rows"}}));
    form_->ComboBoxFps->setCurrentIndex(3);
    form_->ComboBoxVobsubLanguage->setCurrentIndex(29);
    form_->ComboBoxAlign->setCurrentIndex(2);
    form_->ComboBoxOutlineWidth->setCurrentIndex(0);
    form_->TrackBarOffset->setValue(200);
    form_->TrackBarOffsetOr->setValue(8);
    rec_->font_answer = QFont("DejaVu Serif", 14, QFont::Bold);
    form_->BitBtnSelectFontClick();
    rec_->modal_script = [](QDialog& dialog) {
      auto& options = static_cast<TFormColorOptions&>(dialog);
      options.RadioButtonPCDVDSafe->click();
      options.BitBtnClose->click();
    };
    form_->BitBtnColorOptions->click();
    form_->BitBtnDockTopOrBottom->click();
    form_->BitBtnToggleSettings->click();
    QCOMPARE(form_->Settings().Method, 3);

    form_->BitBtnDefaults->click();
    const ConversionSettings& s = form_->Settings();
    QCOMPARE(QString::fromUtf8(s.FpsText().data(), s.FpsText().size()), QStringLiteral("25.000"));
    QCOMPARE(s.LanguageCode(), std::string("el"));
    QCOMPARE(s.FontName, std::string("Arial"));
    QCOMPARE(s.FontSize, 20);
    QCOMPARE(s.FontStyle, 0);
    QCOMPARE(s.FontCharset, 1);
    QCOMPARE(s.Offset, 30);
    QCOMPARE(s.OffsetOr, -4);
    QCOMPARE(s.Align, 0);
    QCOMPARE(s.OutlineWidth, 1);
    QCOMPARE(s.Method, 2);
    QCOMPARE(form_->FormColorOptions().Method(), 2);
    QCOMPARE(s.ColorText.Selected(), MakeColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(s.ColorOutline.Selected(), MakeColor(0, 0, 0));
    QCOMPARE(s.ColorAntialias.Selected(), MakeColor(0x80, 0x80, 0x80));
    // The controls show the settings.
    QCOMPARE(form_->ComboBoxFps->currentText(), QStringLiteral("25.000"));
    QCOMPARE(form_->ComboBoxVobsubLanguage->currentIndex(), 41);
    QCOMPARE(form_->TrackBarOffset->value(), 30);
    QCOMPARE(form_->TrackBarOffsetOr->value(), -4);
    QCOMPARE(form_->LabelOffset->text(), QStringLiteral("30"));
    QCOMPARE(form_->LabelOffset_or->text(), QStringLiteral("-4"));
    QCOMPARE(form_->ColorBoxText->count(), 15);
    QCOMPARE(form_->ColorBoxText->currentIndex(), 2);
    QCOMPARE(form_->Preview->size(), QSize(720, 576));
    // The layout is back to the start, the subtitle stays.
    QCOMPARE(form_->DockState(), 0);
    QCOMPARE(form_->SettingsShown(), 1);
    QCOMPARE(form_->Preview->y(), 52);
    QCOMPARE(form_->DockPicture(), 0);
    QCOMPARE(form_->TogglePicture(), 2);
    QCOMPARE(ListEntries(), QStringList{"Kept|rows"});
    QCOMPARE(form_->Session().CurrentSubtitle()->Count(), 1);
    QVERIFY(form_->Flags().SubtitleReady);
  }

  void DockAndToggleTwiceRestoreTheLayout() {
    StartWithDefaults();
    QCOMPARE(form_->TogglePicture(), 2);
    form_->BitBtnDockTopOrBottom->click();
    QCOMPARE(form_->DockState(), 1);
    QCOMPARE(form_->Preview->y(), 4);
    QCOMPARE(form_->PanelSettings->geometry(), QRect(0, 630 - 166, 780, 166));
    QCOMPARE(form_->DockPicture(), 1);
    form_->BitBtnDockTopOrBottom->click();
    QCOMPARE(form_->DockState(), 0);
    QCOMPARE(form_->Preview->y(), 52);
    QCOMPARE(form_->PanelSettings->geometry(), QRect(0, 0, 780, 166));
    QCOMPARE(form_->DockPicture(), 0);

    form_->BitBtnToggleSettings->click();
    QCOMPARE(form_->SettingsShown(), 0);
    QVERIFY(form_->GroupBoxFonts->isHidden());
    QVERIFY(form_->GroupBoxInput->isHidden());
    QCOMPARE(form_->PanelSettings->height(), 50);
    QCOMPARE(form_->ListBoxPreview->geometry().top(), 4);
    QCOMPARE(form_->ListBoxPreview->height(), 34);
    QCOMPARE(form_->BitBtnGenerateVobsub->y(), 4);
    QCOMPARE(form_->BitBtnToggleSettings->y(), 4);
    QCOMPARE(form_->ProgressBar->geometry(), QRect(0, 40, 780, 10));
    QCOMPARE(form_->TogglePicture(), 2);
    form_->BitBtnToggleSettings->click();
    QCOMPARE(form_->SettingsShown(), 1);
    QVERIFY(!form_->GroupBoxFonts->isHidden());
    QCOMPARE(form_->PanelSettings->height(), 166);
    QCOMPARE(form_->ListBoxPreview->geometry().top(), 76);
    QCOMPARE(form_->ListBoxPreview->height(), 76);
    QCOMPARE(form_->BitBtnAbout->y(), 124);
    QCOMPARE(form_->TogglePicture(), 3);
    form_->BitBtnDefaults->click();
    QCOMPARE(form_->TogglePicture(), 2);

    // Docked at the bottom, hiding the groups keeps the panel on the bottom edge.
    form_->BitBtnDockTopOrBottom->click();
    form_->BitBtnToggleSettings->click();
    QCOMPARE(form_->PanelSettings->geometry(), QRect(0, 630 - 50, 780, 50));
  }

  void ColorOptionsCloseRefillsButCloseBoxDoesNot() {
    StartWithDefaults();
    rec_->modal_script = [](QDialog& dialog) {
      auto& options = static_cast<TFormColorOptions&>(dialog);
      options.RadioButtonPCDVDSafe->click();
      options.close();  // the window's close box
    };
    form_->BitBtnColorOptions->click();
    QVERIFY(form_->FormColorOptions().isHidden());
    QCOMPARE(form_->Settings().Method, 3);
    QCOMPARE(form_->ColorBoxText->count(), 15);
    QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0xFF, 0xFF));

    // A colour picked by hand, then Close without changing the method: the safe list, entries 1, 0, 2.
    form_->ColorBoxText->setCurrentIndex(10);
    QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0, 0));
    rec_->modal_script = [](QDialog& dialog) {
      static_cast<TFormColorOptions&>(dialog).BitBtnClose->click();
    };
    form_->BitBtnColorOptions->click();
    QVERIFY(form_->FormColorOptions().isHidden());
    QCOMPARE(form_->ColorBoxText->count(), 7);
    QCOMPARE(form_->ColorBoxAntialias->currentIndex(), 1);
    QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0xE6, 0x14));
    QCOMPARE(form_->Settings().ColorOutline.Selected(), MakeColor(0x00, 0x1E, 0x00));
    QCOMPARE(form_->Settings().ColorAntialias.Selected(), MakeColor(0x7F, 0x7F, 0x7F));
  }

  void ColorPickRedrawsOnlyWhileTheMainWindowIsActive() {
    StartWithDefaults();
    const QImage background = PreviewBackground(form_->Settings());
    form_->ColorBoxText->setCurrentIndex(10);  // the window is not active: nothing is drawn
    QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0, 0));
    QCOMPARE(form_->PreviewImage(), background);

    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->ColorBoxText->setCurrentIndex(12);
    QVERIFY(form_->PreviewImage() != background);
    QVERIFY(rec_->boxes.isEmpty());
  }

  void ClosingDuringARunAbortsItAndStillSaves() {
    StartWithDefaults();
    std::vector<Row> rows;
    for (int i = 1; i <= 6; ++i) rows.push_back({QStringLiteral("Line %1").arg(i), ""});
    Load(WriteSrt(Path("six.srt"), rows));
    rec_->Clear();
    rec_->pending_event_calls = 0;
    rec_->on_pending_events = [&](int call) {
      if (call == 2) form_->close();
    };
    form_->show();
    form_->BitBtnGenerateVobsub->click();
    QCOMPARE(rec_->boxes, QStringList{"Operation Aborted"});
    QCOMPARE(TimestampLines(Path("six.idx")), 2);
    QVERIFY(QFile::exists(kSettingsFile));
    QVERIFY(!form_->isVisible());
  }

  void SettingsAreWrittenOnCloseAndReadBack() {
    {
      QFile file(kSettingsFile);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(
          "[Foreign]\r\nkeep=me\r\n[settings]\r\nfps=3\r\nlanguage=29\r\noffset=1000\r\noffsetor=5\r\n"
          "fontname=Times New Roman\r\nfontsize=24\r\nmethod=3\r\n");
    }
    Create();
    form_->FormActivate();
    const ConversionSettings& s = form_->Settings();
    QCOMPARE(s.Fps, 3);
    QCOMPARE(s.Language, 29);
    QCOMPARE(s.Offset, 520);
    QCOMPARE(s.OffsetOr, 6);
    QCOMPARE(form_->TrackBarOffsetOr->value(), 6);
    QCOMPARE(form_->LabelOffset_or->text(), QStringLiteral("6"));
    QCOMPARE(s.FontName, std::string("Times New Roman"));
    QCOMPARE(form_->FormColorOptions().Method(), 3);
    QCOMPARE(form_->ColorBoxText->count(), 7);
    QCOMPARE(form_->Preview->height(), 480);
    // The step runs once: activating again does not read the file again.
    form_->TrackBarOffsetOr->setValue(-13);
    QCOMPARE(s.OffsetOr, -12);
    form_->FormActivate();
    QCOMPARE(s.OffsetOr, -12);

    form_->close();
    const QByteArray written = ReadAll(kSettingsFile);
    QVERIFY2(written.contains("[Foreign]") && written.contains("keep=me"), written.constData());
    QVERIFY2(written.contains("offsetor=-12"), written.constData());
    QVERIFY(!written.contains("OffsetOr="));

    Create();
    form_->FormActivate();
    QCOMPARE(form_->Settings().OffsetOr, -12);
    QCOMPARE(form_->Settings().Offset, 520);
    QCOMPARE(form_->Settings().FontName, std::string("Times New Roman"));
    QCOMPARE(form_->Settings().Method, 3);
    QVERIFY(rec_->boxes.isEmpty());
  }

  // Off by default: a row too wide is refused as ever. Ticked in Options: the same file loads, its row
  // wrapped in the preview, and the choice is stored for the next start.
  void WrapLongRowsOptionLetsAWideRowThroughAndIsStored() {
    StartWithDefaults();
    const QString wide = WriteSrt(
        Path("wide.srt"),
        {{"An ordinary subtitle row of ordinary words that runs on far too long for the frame", ""}});
    Load(wide);
    QVERIFY(!form_->Flags().SubtitleReady);
    QCOMPARE(rec_->boxes.size(), 1);
    QVERIFY(rec_->boxes[0].contains("is too long"));

    rec_->Clear();
    form_->FormColorOptions().CheckBoxWrapRows->setChecked(true);
    QVERIFY(form_->Settings().WrapRows);
    Load(wide);
    QVERIFY(form_->Flags().SubtitleReady);
    QCOMPARE(rec_->boxes, QStringList{kLoadedMessage});
    rec_->Clear();
    form_->ListBoxPreviewClick();
    QVERIFY(rec_->boxes.isEmpty());

    form_->close();
    QVERIFY(ReadAll(kSettingsFile).contains("WrapLongRows=1"));
    Create();
    form_->FormActivate();
    QVERIFY(form_->Settings().WrapRows);
    QVERIFY(form_->FormColorOptions().CheckBoxWrapRows->isChecked());
  }

  void SettingsFileThatCannotBeWrittenIsReportedAndWindowCloses() {
    StartWithDefaults();
    QVERIFY(QDir().mkdir(kSettingsFile));  // a directory where the file should go
    form_->show();
    form_->close();
    QVERIFY(!form_->isVisible());
    QCOMPARE(rec_->errors.size(), 1);
  }

  void BatchRefusesInOrderThenAppendsTwoJobsToOneFile() {
    StartWithDefaults();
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
    const QString batch = Path("MyBatch.bat");
    rec_->save_answers << batch;
    form_->BitBtnAddBatch->click();
    form_->BitBtnAddBatch->click();
    QCOMPARE(rec_->save_calls.size(), 1);
    QCOMPARE(rec_->save_calls[0].filter, QStringLiteral("*.bat (*.bat)"));
    QCOMPARE(rec_->boxes,
             QStringList({"Job added to Batch file: " + batch, "Job added to Batch file: " + batch}));
    int jobs = 0;
    for (const QByteArray& line : ReadAll(batch).split('\n')) {
      if (line.contains("wide.srt")) {
        ++jobs;
        // Words may be quoted for the shell that runs the file.
        const QByteArray words = QByteArray(line).replace('\'', "").replace('"', "");
        QVERIFY2(words.contains(" Arial 1 0 20 0 30 -4 1 1 0 2 41 2 2"), line.constData());
      }
    }
    QCOMPARE(jobs, 2);
  }

  void OffsetSlidersRedrawTheSampleBeforeASubtitleIsReady() {
    StartWithDefaults();
    const QImage background = PreviewBackground(form_->Settings());
    QCOMPARE(form_->PreviewImage(), background);
    form_->TrackBarOffset->setValue(100);
    QCOMPARE(form_->LabelOffset->text(), QStringLiteral("100"));
    QVERIFY(form_->PreviewImage() != background);
    // Only the rows changed: the sky at the top is the background's.
    QCOMPARE(form_->PreviewImage().pixel(10, 10), background.pixel(10, 10));
    const QImage at_100 = form_->PreviewImage();

    form_->TrackBarOffsetOr->setValue(-13);
    QCOMPARE(form_->Settings().OffsetOr, -12);
    QCOMPARE(form_->TrackBarOffsetOr->value(), -12);
    QCOMPARE(form_->LabelOffset_or->text(), QStringLiteral("-12"));
    QVERIFY(form_->PreviewImage() != at_100);

    // A frame-rate change shows the bare NTSC background.
    form_->ComboBoxFps->setCurrentIndex(3);
    QCOMPARE(form_->PreviewImage().size(), QSize(720, 480));
    QCOMPARE(form_->PreviewImage(), PreviewBackground(form_->Settings()));
    QVERIFY(rec_->boxes.isEmpty());
  }

  void PreviewShowsTheClickedRowWithTheOutputsRenderer() {
    StartWithDefaults();
    Load(WriteSrt(Path("rows.srt"), {{"First", ""}, {"Second", "row"}}));
    QCOMPARE(form_->PreviewImage(), PreviewBackground(form_->Settings()));  // loading draws nothing
    form_->ListBoxPreview->setCurrentRow(1);
    // The rows as the output renders them, laid over the background wherever they are not key blue.
    const TLinePicture rendered =
        RenderSubtitleLine(form_->Session().Engine(), "Second", "row", form_->Settings());
    const QImage background = PreviewBackground(form_->Settings());
    const QImage& preview = form_->PreviewImage();
    bool any_text = false;
    for (int y = 0; y < rendered.Height; ++y) {
      for (int x = 0; x < rendered.Width; ++x) {
        const Color c = ColorFromPixel(rendered.Row(y)[x]);
        const QRgb expected = c == kKeyBlue ? background.pixel(x, y) : qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        if (preview.pixel(x, y) != expected) QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        any_text = any_text || c != kKeyBlue;
      }
    }
    QVERIFY(any_text);
  }

  void ClickingARowDrawsItOnceEvenWhenItIsCurrent() {
    StartWithDefaults();
    Load(WriteSrt(Path("rows.srt"), {{"First", ""}, {"Second", "row"}}));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const auto click_row = [this](int row) {
      QListWidget* list = form_->ListBoxPreview;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // A frame-rate change leaves the bare background; a click on the current row draws it again.
    form_->ComboBoxFps->setCurrentIndex(3);
    const QImage bare = form_->PreviewImage();
    click_row(0);
    QVERIFY(form_->PreviewImage() != bare);

    // A row too wide for the preview is reported once per click, whether or not the row was current.
    form_->ComboBoxFps->setCurrentIndex(2);
    form_->Settings().FontSize = 200;
    rec_->Clear();
    click_row(1);
    QCOMPARE(rec_->boxes.size(), 1);
    QVERIFY(rec_->boxes[0].endsWith("is too long."));
    click_row(1);
    QCOMPARE(rec_->boxes.size(), 2);
  }

  void BuiltInBackgroundsAreTheFrameSizedBitmaps() {
    const std::pair<QString, qint64> backgrounds[] = {{kBuiltInPal, 1244214}, {kBuiltInNtsc, 1036854}};
    for (const auto& [name, size] : backgrounds) {
      QFile file(name);
      QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
      QCOMPARE(file.size(), size);
      const QByteArray header = file.read(54);
      QVERIFY(header.startsWith("BM"));
      QCOMPARE(int(quint8(header[28])), 24);  // bits per pixel
      QCOMPARE(int(quint8(header[30])), 0);   // no compression
    }
  }

  void DownloadIfoOpensTheArchiveAndKeepsTheDialog() {
    StartWithDefaults();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    rec_->modal_script = [](QDialog& dialog) {
      static_cast<TFormColorOptions&>(dialog).BitBtnDownloadIfo->click();
    };
    form_->BitBtnColorOptions->click();
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(catcher.urls[0].toString().endsWith("/divx/Downloads/ifo.zip"));
    QVERIFY(form_->FormColorOptions().isVisible());
    QCOMPARE(form_->FormColorOptions().Method(), 2);
    form_->FormColorOptions().close();
  }

  void UnattendedRunConvertsWithoutMessagesAndEnds() {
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

  void UnattendedRunWithATooWideLineReportsAndStaysOpen() {
    const QString subtitle = WriteSrt(Path("wide.srt"), {{QString(80, 'W'), ""}});
    Create(UnattendedArguments(subtitle));
    QSignalSpy end(form_.get(), &TFormMain::endProgramRequested);
    form_->FormActivate();
    QCOMPARE(rec_->boxes.size(), 2);
    QVERIFY(rec_->boxes[0].endsWith(
        "Please correct the SRT and reload it. You can just use a smaler font size."));
    QCOMPARE(rec_->boxes[1], QStringLiteral("Please load a Srt/Sub/Txt subtitle."));
    QCOMPARE(end.count(), 0);
    QVERIFY(!QFile::exists(Path("wide.idx")));
  }

  void UnattendedRunStopsAtABadNumber() {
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

  void UnattendedProgramExitsWithZeroAndLeavesSettingsAlone() {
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

  void AboutBoxTexts() {
    StartWithDefaults();
    const QStringList usage = TFormAbout::UsageText().split("\r\n");
    QCOMPARE(usage.size(), 22);
    QCOMPARE(usage[6], QString(107, '-'));
    QCOMPARE(
        usage[3],
        QStringLiteral(
            "2) If the srt loads correctly then choose the correct fps and press \"Generate VobSub\". "));
    QCOMPARE(form_->FormAbout().MemoInfo->toPlainText().split('\n'), usage);
    QCOMPARE(form_->FormAbout().windowTitle(), QStringLiteral("About Box"));
    rec_->modal_script = [](QDialog& dialog) { dialog.close(); };
    form_->BitBtnAbout->click();
    QVERIFY(form_->FormAbout().isHidden());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
