// The Options dialog's output: the VobSub pair, a Blu-ray SUP stream or BDN XML at a chosen frame size.
// A settings file without the choice converts as it always did; Generate writes the chosen form, the
// preview shows the frame the output has, and "Add to batch" writes a line that asks for the same.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ui/form_color_options.h"
#include "ui/form_main.h"
#include "ui/preview_picture.h"
#include "window_fixture.h"

using namespace quilldeck;
using namespace quilldeck::ui;

namespace {

// Rows of `image` (from `top`, `count` of them) with any pixel unlike the same pixel of `other`.
bool RowsDiffer(const QImage& image, const QImage& other, int top, int count) {
  for (int y = top; y < top + count; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != other.pixel(x, y)) return true;
  return false;
}

}  // namespace

class OutputOptionsTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  // Chooses the format (list entry) and the frame's lines inside the dialog, as a user would.
  void ChooseOutput(int format, int lines) {
    rec_->modal_script = [format, lines](QDialog& dialog) {
      auto& options = static_cast<TFormColorOptions&>(dialog);
      options.ComboBoxOutputFormat->setCurrentIndex(format);
      emit options.ComboBoxOutputFormat->activated(format);
      const int entry = options.ComboBoxResolution->findData(lines);
      options.ComboBoxResolution->setCurrentIndex(entry);
      emit options.ComboBoxResolution->activated(entry);
      options.BitBtnClose->click();
    };
    form_->BitBtnColorOptions->click();
    rec_->modal_script = nullptr;
  }
  QString LoadFilm() {
    const QString path = Write("film.srt",
                               "1\r\n00:00:01,000 --> 00:00:02,500\r\nFirst row\r\n\r\n2\r\n00:00:03,000 --> "
                               "00:00:04,000\r\nSecond\r\n");
    Load(path);
    return path;
  }

 private slots:
  void init() { EnterTemporaryDir(); }
  void cleanup() { LeaveTemporaryDir(); }

  void ChoiceIsStoredOnlyOnceSetAndDefaultsResetIt() {
    Start();
    QCOMPARE(form_->Settings().OutputFormat, int(kOutputVobSub));
    QVERIFY(!form_->FormColorOptions().ComboBoxResolution->isEnabled());
    form_->close();
    const QByteArray untouched = ReadAll(kSettingsFile);
    QVERIFY(!untouched.isEmpty());
    QVERIFY2(!untouched.contains("OutputFormat") && !untouched.contains("Resolution"), untouched.constData());

    Start(/*defaults=*/false);
    ChooseOutput(kOutputSup, 720);
    QCOMPARE(form_->Settings().OutputFormat, int(kOutputSup));
    QCOMPARE(form_->Settings().Resolution, 720);
    form_->close();
    const QByteArray stored = ReadAll(kSettingsFile);
    QVERIFY2(stored.contains("OutputFormat=1") && stored.contains("Resolution=720"), stored.constData());

    Start(/*defaults=*/false);
    const TFormColorOptions& options = form_->FormColorOptions();
    QCOMPARE(options.ComboBoxOutputFormat->currentIndex(), int(kOutputSup));
    QCOMPARE(options.ComboBoxResolution->currentData().toInt(), 720);
    QVERIFY(options.ComboBoxResolution->isEnabled());

    form_->BitBtnDefaultsClick();
    QCOMPARE(form_->Settings().OutputFormat, int(kOutputVobSub));
    QCOMPARE(form_->Settings().Resolution, 1080);
    QCOMPARE(options.ComboBoxOutputFormat->currentIndex(), int(kOutputVobSub));
    QCOMPARE(options.ComboBoxResolution->currentData().toInt(), 1080);
  }

  void PreviewShowsTheOutputsFrame_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QSize>("frame");
    QTest::newRow("vobsub keeps the PAL frame") << int(kOutputVobSub) << 720 << QSize(720, 576);
    QTest::newRow("sup 1080") << int(kOutputSup) << 1080 << QSize(1920, 1080);
    QTest::newRow("sup 720") << int(kOutputSup) << 720 << QSize(1280, 720);
    QTest::newRow("bdn 480") << int(kOutputBdn) << 480 << QSize(720, 480);
  }
  void PreviewShowsTheOutputsFrame() {
    QFETCH(int, format);
    QFETCH(int, lines);
    QFETCH(QSize, frame);
    Start();
    ChooseOutput(format, lines);
    const QImage preview = form_->PreviewImage();
    QCOMPARE(preview.size(), frame);
    // The sample is drawn near the bottom of that frame, nothing in its top half.
    const QImage background = PreviewBackground(form_->Settings())
                                  .scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
    const QImage shown = preview.convertToFormat(QImage::Format_RGB32);
    QVERIFY(!RowsDiffer(shown, background, 0, frame.height() / 2));
    QVERIFY(RowsDiffer(shown, background, frame.height() * 3 / 4, frame.height() / 4));
    // The picture on screen is the whole frame, scaled to fit the preview area.
    const QPixmap on_screen = form_->Preview->pixmap();
    QVERIFY(on_screen.width() <= form_->Preview->width() && on_screen.height() <= form_->Preview->height());
    QVERIFY(qAbs(on_screen.width() * frame.height() / frame.width() - on_screen.height()) <= 1);
  }

  void GenerateWritesTheChosenFormAndTheBatchLineAsksForIt() {
    Start();
    ChooseOutput(kOutputSup, 1080);
    const QString subtitle = LoadFilm();
    QVERIFY(form_->Flags().SubtitleReady);
    rec_->Clear();
    form_->BitBtnGenerateVobsub->click();
    const QString sup = dir_->filePath("film.sup");
    QCOMPARE(rec_->boxes, QStringList{"Written: " + sup});
    QVERIFY(!QFile::exists(dir_->filePath("film.idx")));
    // ffprobe reads a PGS stream whose packets start at the cues' starts and ends.
    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-show_entries", "stream=codec_name:packet=pts_time", "-of", "csv=p=0", sup});
    QVERIFY(probe.waitForFinished(-1));
    QCOMPARE(probe.exitCode(), 0);
    const QList<QByteArray> words = probe.readAllStandardOutput().split('\n');
    QVERIFY(words.contains("hdmv_pgs_subtitle"));
    for (const QByteArray time : {"1.000000", "2.500000", "3.000000", "4.000000"})
      QVERIFY2(words.contains(time), time.constData());

    const QString batch = dir_->filePath("jobs.sh");
    rec_->save_answers << batch;
    form_->BitBtnAddBatch->click();
    QByteArray line;
    for (const QByteArray& l : ReadAll(batch).split('\n'))
      if (l.contains("film.srt")) line = QByteArray(l).replace('\'', "");
    QVERIFY2(line.contains("quilldeck-cli convert " + subtitle.toUtf8()), line.constData());
    QVERIFY2(line.contains("--format sup --resolution 1080"), line.constData());
  }

  void GenerateWritesBdnAndRefusesWithoutASubtitle() {
    Start();
    ChooseOutput(kOutputBdn, 720);
    form_->BitBtnGenerateVobsub->click();
    QCOMPARE(rec_->boxes, QStringList{"Please load a Srt/Sub/Txt subtitle."});
    LoadFilm();
    rec_->Clear();
    form_->BitBtnGenerateVobsub->click();
    const QString folder = dir_->filePath("film.bdn");
    QCOMPARE(rec_->boxes, QStringList{"Written: " + folder});
    const QByteArray xml = ReadAll(folder + "/BDN.xml");
    QVERIFY2(xml.contains("VideoFormat=\"720p\""), xml.constData());
    QCOMPARE(QDir(folder).entryList({"*.png"}).size(), 2);
  }
};

QTEST_MAIN(OutputOptionsTest)
#include "output_options_test.moc"
