// The Options dialog's reading check box: off, the window reads as it always has; on, it reads legacy
// code pages, loose timing lines and other forms, and the choice is kept in the settings file.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ui/form_color_options.h"
#include "ui/form_main.h"
#include "window_fixture.h"

using namespace quilldeck;
using namespace quilldeck::ui;

class ReadingOptionsTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  QStringList LoadEntries(const QString& path) {
    Load(path);
    return ListEntries();
  }
  // Ticks or clears the check box as a user would, inside the dialog.
  void SetTolerant(bool on, const QString& encoding = {}) {
    rec_->modal_script = [on, encoding](QDialog& dialog) {
      auto& options = static_cast<TFormColorOptions&>(dialog);
      options.CheckBoxReadRealWorldFiles->setChecked(on);
      options.ComboBoxEncoding->setCurrentText(encoding);
      options.BitBtnClose->click();
    };
    form_->BitBtnColorOptions->click();
  }

 private slots:
  void init() { EnterTemporaryDir(); }
  void cleanup() { LeaveTemporaryDir(); }

  void CheckBoxSwitchesTheReaderAndIsStored() {
    Start();
    QVERIFY(!form_->FormColorOptions().CheckBoxReadRealWorldFiles->isChecked());
    QVERIFY(!form_->Settings().TolerantReader);
    // cp1251 "Привет" after a one-digit-hour timing line: the exact reader refuses the file.
    const QString path =
        Write("film.srt", "1\r\n0:00:01,000 --> 0:00:02,000\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
    QCOMPARE(LoadEntries(path), QStringList{});
    QCOMPARE(rec_->boxes, QStringList{"Unsupported Subtitle Format !"});

    SetTolerant(true, QStringLiteral("windows-1251"));
    QVERIFY(form_->Settings().TolerantReader);
    QCOMPARE(form_->Settings().Encoding, std::string("windows-1251"));
    rec_->Clear();
    QCOMPARE(LoadEntries(path), QStringList{QStringLiteral("Привет")});
    QVERIFY(form_->Flags().SubtitleReady);
    QVERIFY(rec_->open_calls.back().filter.contains(QStringLiteral("*.vtt")));

    // Closing stores the choice; the next start shows it again.
    form_->close();
    Start(/*defaults=*/false);
    QVERIFY(form_->FormColorOptions().CheckBoxReadRealWorldFiles->isChecked());
    QCOMPARE(form_->FormColorOptions().Encoding(), QStringLiteral("windows-1251"));
    QVERIFY(form_->Settings().TolerantReader);
  }

  void SkippedSubtitlesAreShownInOneBox() {
    Start();
    SetTolerant(true);
    rec_->Clear();
    const QString path =
        Write("film.srt",
              "1\n-0:00:02,000 --> -0:00:01,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
              "3\n00:00:05,000 --> 00:00:04,000\nC\n");
    QCOMPARE(LoadEntries(path), QStringList{"B"});
    QCOMPARE(rec_->boxes.size(), 2);  // the warnings, then the check's success message
    QVERIFY(rec_->boxes[0].contains(path + ":2: a negative time"));
    QVERIFY(rec_->boxes[0].contains(path + ":10: the subtitle ends before it starts"));
  }
};

QTEST_MAIN(ReadingOptionsTest)
#include "reading_options_test.moc"
