// The main window's layout, colour lists, preview and about box, driven as a user would.
#include "main_window_test.h"

// Moves the settings, the dialog's options and the layout away from their defaults, presses
// Defaults once, then checks three places separately: the settings, the controls that show them,
// and the layout. The loaded subtitle is the one thing that must survive.
void MainWindowTest::DefaultsResetSettingsAndLayoutButKeepSubtitle() {
  Start();
  Load(WriteSrt(Path("keep.srt"), {{"Kept", "rows"}}));
  form_->ComboBoxFps->setCurrentIndex(3);
  form_->ComboBoxVobsubLanguage->setCurrentIndex(29);
  form_->ComboBoxAlign->setCurrentIndex(2);
  form_->ComboBoxOutlineWidth->setCurrentIndex(0);
  form_->TrackBarOffset->setValue(200);
  form_->TrackBarOffsetOr->setValue(8);
  // The answer has to be set before the click, which takes it in place of a user's choice. Size 14
  // and bold both differ from the 20 and plain style expected after Defaults.
  rec_->font_answer = QFont("DejaVu Serif", 14, QFont::Bold);
  form_->BitBtnSelectFontClick();
  // The script acts on the dialog once it opens, so it must be assigned before the click on
  // BitBtnColorOptions.
  rec_->modal_script = [](QDialog& dialog) {
    auto& options = static_cast<TFormColorOptions&>(dialog);
    options.RadioButtonPCDVDSafe->click();
    for (QCheckBox* box : {options.CheckBoxForced, options.CheckBoxAnamorphic, options.CheckBoxPaletteFile,
                           options.CheckBoxWrapRows, options.CheckBoxReadRealWorldFiles})
      box->click();
    options.ComboBoxEncoding->setCurrentText(QStringLiteral("windows-1251"));
    options.BitBtnClose->click();
  };
  form_->BitBtnColorOptions->click();
  form_->BitBtnDockTopOrBottom->click();
  form_->BitBtnToggleSettings->click();
  // Proves that the changes arrived. Without these two checks the ones after Defaults could pass
  // on values that had never moved, for example Method, which goes from 3 back to 2.
  QCOMPARE(form_->Settings().Method, 3);
  QVERIFY(form_->Settings().Forced && form_->Settings().TolerantReader && form_->Settings().WrapRows);

  form_->BitBtnDefaults->click();
  const ConversionSettings& s = form_->Settings();
  // The text is passed with its length, so the comparison does not depend on a terminating zero.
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
  // Position 41 goes with the code el checked above; the test had moved the list to 29.
  QCOMPARE(form_->ComboBoxVobsubLanguage->currentIndex(), 41);
  QCOMPARE(form_->TrackBarOffset->value(), 30);
  QCOMPARE(form_->TrackBarOffsetOr->value(), -4);
  QCOMPARE(form_->LabelOffset->text(), QStringLiteral("30"));
  QCOMPARE(form_->LabelOffset_or->text(), QStringLiteral("-4"));
  QCOMPARE(form_->ColorBoxText->count(), 15);
  // Entry 2 of the 15 is the white that the settings report as the text colour.
  QCOMPARE(form_->ColorBoxText->currentIndex(), 2);
  // Every option the window shows, the dialog's included, and the dialog shows them.
  QVERIFY(!s.Forced && !s.Anamorphic && !s.PaletteFile && !s.TolerantReader && !s.WrapRows);
  QCOMPARE(s.Encoding, std::string());
  const TFormColorOptions& options = form_->FormColorOptions();
  for (const QCheckBox* box :
       {options.CheckBoxForced, options.CheckBoxAnamorphic, options.CheckBoxPaletteFile,
        options.CheckBoxWrapRows, options.CheckBoxReadRealWorldFiles})
    QVERIFY2(!box->isChecked(), qPrintable(box->text()));
  QCOMPARE(options.Encoding(), QString());
  CheckWholeFrameInView();
  // The layout is back to the start, the subtitle stays.
  QCOMPARE(form_->DockState(), 0);
  // The panel had been docked at the bottom and its groups hidden, so both states have to be
  // undone by the one click.
  QCOMPARE(form_->SettingsShown(), 1);
  QCOMPARE(form_->DockPicture(), 0);
  QCOMPARE(form_->TogglePicture(), 2);
  QCOMPARE(ListEntries(), QStringList{"Kept|rows"});
  QCOMPARE(form_->Session().CurrentSubtitle()->Count(), 1);
  QVERIFY(form_->Flags().SubtitleReady);
}

// Checks each layout by its exact geometry, goes there and back, and looks after the steps whether
// the whole frame is still in view. Later steps start from the layout the earlier ones left, so
// their order matters.
void MainWindowTest::DockAndToggleTwiceRestoreTheLayout() {
  Start();
  // Kept for the last check: docking, hiding the groups and changing to an NTSC frame must all
  // leave the window's height as it was.
  const int height = form_->height();
  QCOMPARE(form_->TogglePicture(), 2);
  CheckWholeFrameInView();
  form_->BitBtnDockTopOrBottom->click();
  QCOMPARE(form_->DockState(), 1);
  // Docked at the bottom, the 166 pixel panel ends where the status label begins. With the label
  // at y 700, for instance, the panel would run from 534 to 700.
  QCOMPARE(form_->PanelSettings->geometry(), QRect(0, form_->LabelStatus->y() - 166, 780, 166));
  QCOMPARE(form_->DockPicture(), 1);
  CheckWholeFrameInView();
  form_->BitBtnDockTopOrBottom->click();
  QCOMPARE(form_->DockState(), 0);
  QCOMPARE(form_->PanelSettings->geometry(), QRect(0, 0, 780, 166));
  QCOMPARE(form_->DockPicture(), 0);
  CheckWholeFrameInView();

  form_->BitBtnToggleSettings->click();
  QCOMPARE(form_->SettingsShown(), 0);
  QVERIFY(form_->GroupBoxFonts->isHidden());
  QVERIFY(form_->GroupBoxInput->isHidden());
  // The collapsed panel is filled exactly: the list runs from 4 to 38, and the progress bar from
  // 40 to 50, the panel's lower edge.
  QCOMPARE(form_->PanelSettings->height(), 50);
  QCOMPARE(form_->ListBoxPreview->geometry().top(), 4);
  QCOMPARE(form_->ListBoxPreview->height(), 34);
  QCOMPARE(form_->BitBtnGenerateVobsub->y(), 4);
  QCOMPARE(form_->BitBtnToggleSettings->y(), 4);
  QCOMPARE(form_->ProgressBar->geometry(), QRect(0, 40, 780, 10));
  QCOMPARE(form_->TogglePicture(), 2);
  CheckWholeFrameInView();
  form_->BitBtnToggleSettings->click();
  QCOMPARE(form_->SettingsShown(), 1);
  QVERIFY(!form_->GroupBoxFonts->isHidden());
  QCOMPARE(form_->PanelSettings->height(), 166);
  QCOMPARE(form_->ListBoxPreview->geometry().top(), 76);
  QCOMPARE(form_->ListBoxPreview->height(), 76);
  QCOMPARE(form_->BitBtnAbout->y(), 124);
  // Showing the groups again gives picture 3, not the 2 seen at the start and while they were
  // hidden. Only the Defaults click below brings 2 back, so the picture number alone does not tell
  // whether the groups are shown.
  QCOMPARE(form_->TogglePicture(), 3);
  form_->BitBtnDefaults->click();
  QCOMPARE(form_->TogglePicture(), 2);

  // Docked at the bottom, hiding the groups keeps the panel just above the status line; an NTSC frame
  // is in view as well.
  form_->BitBtnDockTopOrBottom->click();
  form_->BitBtnToggleSettings->click();
  QCOMPARE(form_->PanelSettings->geometry(), QRect(0, form_->LabelStatus->y() - 50, 780, 50));
  form_->ComboBoxFps->setCurrentIndex(3);
  CheckWholeFrameInView();
  QCOMPARE(form_->height(), height);
}

// Options > Close keeps the colours chosen while the method keeps its list, takes the nearest ones of
// the new list when it does not; the dialog's close box changes nothing.
void MainWindowTest::ColorOptionsCloseKeepsTheColorsChosen() {
  Start();
  rec_->modal_script = [](QDialog& dialog) {
    auto& options = static_cast<TFormColorOptions&>(dialog);
    options.RadioButtonPCDVDSafe->click();
    options.close();  // the window's close box
  };
  form_->BitBtnColorOptions->click();
  QVERIFY(form_->FormColorOptions().isHidden());
  // The radio button's click has already reached the method, yet the list keeps its 15 entries and
  // the text stays white. Swapping the list for the new method takes the Close button, as the last
  // part of this test shows with 7 entries.
  QCOMPARE(form_->Settings().Method, 3);
  QCOMPARE(form_->ColorBoxText->count(), 15);
  QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0xFF, 0xFF));
  // Back to PC + DVD; the lists never changed.
  rec_->modal_script = [](QDialog& dialog) {
    auto& options = static_cast<TFormColorOptions&>(dialog);
    options.RadioButtonPCDVD->click();
    options.BitBtnClose->click();
  };
  form_->BitBtnColorOptions->click();

  Load(WriteSrt(Path("yellow.srt"), {{"Yellow", "on red"}}));
  form_->ColorBoxText->setCurrentIndex(12);
  form_->ColorBoxOutline->setCurrentIndex(10);
  // Taken before the dialog opens again. Comparing whole images afterwards also catches a redraw
  // in other colours that the list indices would not reveal.
  const QImage picked = form_->PreviewImage();
  rec_->modal_script = [](QDialog& dialog) { static_cast<TFormColorOptions&>(dialog).BitBtnClose->click(); };
  form_->BitBtnColorOptions->click();
  QCOMPARE(form_->ColorBoxText->count(), 15);
  QCOMPARE(form_->ColorBoxText->currentIndex(), 12);
  QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0xFF, 0x00));
  QCOMPARE(form_->Settings().ColorOutline.Selected(), MakeColor(0xFF, 0, 0));
  QCOMPARE(form_->PreviewImage(), picked);
  // ...and reach the pair: the index's custom colours hold yellow text on a red outline.
  rec_->Clear();
  form_->BitBtnGenerateVobsub->click();
  QVERIFY2(rec_->errors.isEmpty(), qPrintable(rec_->errors.join('\n')));
  // Lower case makes the searches below independent of how the hex digits are written. White must
  // be absent altogether, since it was the text colour before yellow was picked.
  const QByteArray idx = ReadAll(Path("yellow.idx")).toLower();
  QVERIFY2(idx.contains("ffff00"), idx.constData());
  QVERIFY2(!idx.contains("ffffff"), idx.constData());

  // Another list: the nearest colours of the safe list.
  rec_->modal_script = [](QDialog& dialog) {
    auto& options = static_cast<TFormColorOptions&>(dialog);
    options.RadioButtonPCDVDSafe->click();
    options.BitBtnClose->click();
  };
  form_->BitBtnColorOptions->click();
  QCOMPARE(form_->ColorBoxText->count(), 7);
  // Pure yellow FFFF00 is not kept under the new method; FFE614 takes its place as the nearest
  // entry. The antialias colour, which this test did not pick, is mapped as well and lands on
  // entry 1.
  QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0xE6, 0x14));
  QCOMPARE(form_->ColorBoxAntialias->currentIndex(), 1);
}

// No subtitle is loaded, so the picks act on the sample text. The second pick is compared with the
// first image, not the background, to show that a new colour replaces the old one.
void MainWindowTest::ColorPickRedrawsThePreview() {
  Start();
  const QImage background = PreviewBackground(form_->Settings());
  form_->ColorBoxText->setCurrentIndex(10);
  QCOMPARE(form_->Settings().ColorText.Selected(), MakeColor(0xFF, 0, 0));
  const QImage red = form_->PreviewImage();
  QVERIFY(red != background);
  form_->ColorBoxText->setCurrentIndex(12);
  QVERIFY(form_->PreviewImage() != red);
  QVERIFY(rec_->boxes.isEmpty());
}

void MainWindowTest::OffsetSlidersRedrawTheSampleBeforeASubtitleIsReady() {
  Start();
  const QImage background = PreviewBackground(form_->Settings());
  const QImage sample = form_->PreviewImage();  // Defaults draws the sample
  QVERIFY(sample != background);
  form_->TrackBarOffset->setValue(100);
  QCOMPARE(form_->LabelOffset->text(), QStringLiteral("100"));
  QVERIFY(form_->PreviewImage() != sample);
  // Only the rows changed: the sky at the top is the background's.
  QCOMPARE(form_->PreviewImage().pixel(10, 10), background.pixel(10, 10));
  const QImage at_100 = form_->PreviewImage();

  form_->TrackBarOffsetOr->setValue(-13);
  // An odd overlap is moved to an even one: -13 is stored as -12. The slider and the label must
  // then show the stored value, not the one that was set.
  QCOMPARE(form_->Settings().OffsetOr, -12);
  QCOMPARE(form_->TrackBarOffsetOr->value(), -12);
  QCOMPARE(form_->LabelOffset_or->text(), QStringLiteral("-12"));
  QVERIFY(form_->PreviewImage() != at_100);

  // A frame-rate change draws the sample again, on the NTSC background.
  form_->ComboBoxFps->setCurrentIndex(3);
  QCOMPARE(form_->PreviewImage().size(), QSize(720, 480));
  // The right size alone would also fit a bare background; the difference shows that the sample
  // was drawn on it.
  QVERIFY(form_->PreviewImage() != PreviewBackground(form_->Settings()));
  QVERIFY(rec_->boxes.isEmpty());
}

void MainWindowTest::PreviewShowsTheClickedRowWithTheOutputsRenderer() {
  Start();
  Load(WriteSrt(Path("rows.srt"), {{"First", ""}, {"Second", "row"}}));
  // Loading shows the first row, never the picture shown before.
  QVERIFY(form_->PreviewImage() != PreviewBackground(form_->Settings()));
  const QImage first = form_->PreviewImage();
  form_->ListBoxPreview->setCurrentRow(1);
  QVERIFY(form_->PreviewImage() != first);
  // The rows as the output renders them, laid over the background wherever they are not key blue.
  const TLinePicture rendered =
      RenderSubtitleLine(form_->Session().LineRenderer(), "Second", "row", form_->Settings());
  const QImage background = PreviewBackground(form_->Settings());
  const QImage& preview = form_->PreviewImage();
  // Guards against an empty success: a rendering made up of key blue alone would match the
  // background at each pixel and pass the loop without any text.
  bool any_text = false;
  for (int y = 0; y < rendered.Height; ++y) {
    for (int x = 0; x < rendered.Width; ++x) {
      const Color c = ColorFromPixel(rendered.Row(y)[x]);
      const QRgb expected = c == kKeyBlue ? background.pixel(x, y) : qRgb(RedOf(c), GreenOf(c), BlueOf(c));
      // The message is built only on a mismatch, as a PAL frame has 720 x 576 = 414720 pixels to
      // compare. QFAIL leaves the test at the first one.
      if (preview.pixel(x, y) != expected) QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
      any_text = any_text || c != kKeyBlue;
    }
  }
  QVERIFY(any_text);
}

void MainWindowTest::ClickingARowDrawsItOnceEvenWhenItIsCurrent() {
  Start();
  Load(WriteSrt(Path("rows.srt"), {{"First", ""}, {"Second", "row"}}));
  // The click position comes from the list's laid-out rows, so the window has to be on screen
  // before the first click.
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  const auto click_row = [this](int row) {
    QListWidget* list = form_->ListBoxPreview;
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  };
  // A click on the current row draws it again.
  form_->LoadPreviewBackground();
  const QImage bare = form_->PreviewImage();
  click_row(0);
  QVERIFY(form_->PreviewImage() != bare);

  // A row too wide for the preview is reported once per click, whether or not the row was current.
  form_->Settings().FontSize = 200;
  rec_->Clear();
  click_row(1);
  QCOMPARE(rec_->boxes.size(), 1);
  QVERIFY(rec_->boxes[0].endsWith("is too long."));
  click_row(1);
  QCOMPARE(rec_->boxes.size(), 2);
}

void MainWindowTest::BuiltInBackgroundsAreTheFrameSizedBitmaps() {
  // The sizes are a 54 byte header plus three bytes per pixel: 720 x 576 x 3 + 54 = 1244214 and
  // 720 x 480 x 3 + 54 = 1036854. A row of 2160 bytes divides by 4, so it needs no padding.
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

void MainWindowTest::DownloadIfoOpensTheArchiveAndKeepsTheDialog() {
  Start();
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  rec_->modal_script = [](QDialog& dialog) {
    static_cast<TFormColorOptions&>(dialog).BitBtnDownloadIfo->click();
  };
  form_->BitBtnColorOptions->click();
  // The handlers hold for the whole application. They are removed before the first check because a
  // failed QCOMPARE returns at once and would skip the removal.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("http");
  QCOMPARE(catcher.urls.size(), 1);
  QVERIFY(catcher.urls[0].toString().endsWith("/divx/Downloads/ifo.zip"));
  // The script did not close the dialog, so it must still be open here; the test closes it by hand
  // at the end.
  QVERIFY(form_->FormColorOptions().isVisible());
  QCOMPARE(form_->FormColorOptions().Method(), 2);
  form_->FormColorOptions().close();
}

void MainWindowTest::AboutBoxTexts() {
  Start();
  const QStringList usage = TFormAbout::UsageText().split("\r\n");
  QCOMPARE(usage.size(), 22);
  QCOMPARE(usage[6], QString(107, '-'));
  QCOMPARE(usage[3],
           QStringLiteral(
               "2) If the srt loads correctly then choose the correct fps and press \"Generate VobSub\". "));
  // The memo's plain text separates lines with a bare line feed, while the usage text uses CR LF,
  // hence the different separators in the two splits.
  QCOMPARE(form_->FormAbout().MemoInfo->toPlainText().split('\n'), usage);
  QCOMPARE(form_->FormAbout().windowTitle(), QStringLiteral("About Box"));
  rec_->modal_script = [](QDialog& dialog) { dialog.close(); };
  form_->BitBtnAbout->click();
  QVERIFY(form_->FormAbout().isHidden());
}

// The DVD options of the Options dialog reach the settings, the preview (a 16:9 frame shown as a
// player stretches it), the output and the settings file.
void MainWindowTest::DvdOptionsReachPreviewOutputAndSettingsFile() {
  Start();
  Load(WriteSrt(Path("movie.srt"), {{"Squeezed text", ""}}));
  rec_->modal_script = [](QDialog& dialog) {
    auto& options = static_cast<TFormColorOptions&>(dialog);
    options.CheckBoxAnamorphic->click();
    options.CheckBoxForced->click();
    options.BitBtnClose->click();
  };
  form_->BitBtnColorOptions->click();
  QVERIFY(form_->Settings().Anamorphic && form_->Settings().Forced && !form_->Settings().PaletteFile);
  // Shown as a player stretches it (16:9), whole.
  CheckWholeFrameInView();
  const QPixmap shown = form_->Preview->pixmap();
  // Tests 16:9 without division and allows for rounding: 768 x 432 gives 0 and one pixel more in
  // height gives 16, which still passes, while 770 x 432 gives 18 and fails.
  QVERIFY(qAbs(shown.width() * 9 - shown.height() * 16) <= 16);
  // The frame under the preview holds the rows exactly as the output squeezes them.
  const TLinePicture rendered =
      RenderSubtitleLine(form_->Session().LineRenderer(), "Squeezed text", "", form_->Settings());
  int text_pixels = 0;
  for (int y = 0; y < rendered.Height; ++y) {
    for (int x = 0; x < rendered.Width; ++x) {
      const Color c = ColorFromPixel(rendered.Row(y)[x]);
      // Key blue marks where the background shows through, so those pixels are skipped. The count
      // checked after the loops makes sure that enough text was left to compare.
      if (c == kKeyBlue) continue;
      ++text_pixels;
      if (form_->PreviewImage().pixel(x, y) != qRgb(RedOf(c), GreenOf(c), BlueOf(c)))
        QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    }
  }
  QVERIFY(text_pixels > 100);

  form_->BitBtnGenerateVobsub->click();
  QVERIFY2(rec_->errors.isEmpty(), qPrintable(rec_->errors.join('\n')));
  QVERIFY(ReadAll(Path("movie.idx")).contains("id: el, index: 0\r\nforced subs: ON\r\n"));
  // Closing the window writes the settings file, so the file is read only afterwards. The option
  // left off has no key in it at all, rather than a key with 0.
  form_->close();
  const QByteArray ini = ReadAll(kSettingsFile);
  QVERIFY(ini.contains("Anamorphic16x9=1") && ini.contains("ForcedSubtitles=1"));
  QVERIFY(!ini.contains("DvdauthorPaletteFile"));

  // A new window has to take the options from the file just written: the two stored as 1 come back
  // ticked, and the one without a key comes back clear.
  Create();
  form_->FormActivate();
  QVERIFY(form_->FormColorOptions().CheckBoxAnamorphic->isChecked());
  QVERIFY(form_->FormColorOptions().CheckBoxForced->isChecked());
  QVERIFY(!form_->FormColorOptions().CheckBoxPaletteFile->isChecked());
  QVERIFY(form_->Settings().Anamorphic);
  CheckWholeFrameInView();
}
