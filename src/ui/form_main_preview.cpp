// The main window's preview of a line over the frame's background, and the window as the core's
// UserFeedback.
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <string>

#include "render/font_match.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/width_check.h"
#include "ui/form_main.h"
#include "ui/hd_preview.h"
#include "ui/main_window_texts.h"
#include "ui/preview_picture.h"
#include "ui/read_problems.h"

namespace quilldeck::ui {

using namespace main_window;

// ---- preview

void TFormMain::LoadPreviewBackground() {
  // Starts again from a bare background, which drops any text an earlier call drew into
  // preview_image_. The three Draw methods call this first and then work on that same image.
  preview_image_ = PreviewBackground(session_.Settings);
  ShowPreviewImage();
}

void TFormMain::ShowPreviewImage() {
  // Squeezing and scaling below work on a copy, so preview_image_ keeps its frame coordinates for
  // drawing and this can run again at any time.
  if (preview_image_.isNull()) return;
  const bool squeezed = session_.Settings.Anamorphic && session_.Settings.OutputFormat == kOutputVobSub;
  QImage shown = squeezed ? AnamorphicDisplay(preview_image_) : preview_image_;
  // The whole frame is always in view: scaled down to the room there is, never cut.
  const QSize room = Preview->size();
  // KeepAspectRatio takes the tighter of the two sides: a 1920 x 1080 frame in a 480 x 576 room
  // shows as 480 x 270. A frame smaller than the room is not enlarged.
  if (shown.width() > room.width() || shown.height() > room.height())
    shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  Preview->setPixmap(QPixmap::fromImage(shown));
}

void TFormMain::DrawPreviewLine(const std::string& text1, const std::string& text2) {
  // The bare background is on view before the checks run, so a line that is refused leaves an
  // empty frame instead of the former line's text.
  LoadPreviewBackground();
  Guarded([&] {
    const ConversionSettings& settings = session_.Settings;
    Renderer& renderer = session_.LineRenderer();
    TextEngine& engine = renderer.Engine();
    // Width is tested before the layout. The return leaves only the lambda, so a line that is too
    // long gets a message but does not count as an error for Guarded.
    if (!LineFits(engine, settings, text1, text2)) {
      ShowMessage(TooLongMessage(text1, text2, TooLongWhen::kPreview));
      return;
    }
    const TLineLayout layout = LayOutLine(engine, text1, text2, settings, preview_image_.height());
    // The rows are drawn into a copy in the renderer's own type and copied back only at the end.
    // If drawing throws, preview_image_ still holds the bare background.
    TLinePicture picture = PictureFromImage(preview_image_);
    DrawRows(renderer, picture, text1, text2, layout, settings);
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  });
}

void TFormMain::DrawPreviewBlocks(const TSubtitleLine& line) {
  LoadPreviewBackground();
  Guarded([&] {
    const ConversionSettings& settings = session_.Settings;
    TBlockLayout layout;
    // The layout may be drawn only after both problems below are ruled out; the check carries the
    // offending row or the row count for the message.
    const TLayoutCheck check =
        LayOutBlocks(session_.LineRenderer(), line, settings, preview_image_.height(), layout);
    if (check.Problem == LayoutProblem::kRowTooWide) {
      // Only the one row that is too wide is named, so the second text stays empty.
      ShowMessage(TooLongMessage(check.Row, "", TooLongWhen::kPreview));
      return;
    }
    if (check.Problem == LayoutProblem::kTooTall) {
      ShowMessage("The subtitle has " + std::to_string(check.Rows) + " rows: more than the frame holds.");
      return;
    }
    TLinePicture picture = PictureFromImage(preview_image_);
    DrawBlockRows(session_.LineRenderer(), picture, layout, settings);
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  });
}

void TFormMain::DrawHdPreview(const TSubtitleLine& line, LinePlacement placement) {
  LoadPreviewBackground();
  Guarded([&] {
    // The assignment happens only when the whole picture is made. A line that cannot be laid out
    // throws first, Guarded shows the error, and the background stays on view.
    preview_image_ =
        HdPreviewPicture(preview_image_, session_.LineRenderer(), line, placement, session_.Settings);
    ShowPreviewImage();
  });
}

void TFormMain::DrawSample() {
  // The sample takes the same split as a real line: smooth Blu-ray drawing for formats other than
  // VobSub, else the plain two-row drawing.
  if (session_.Settings.OutputFormat != kOutputVobSub) {
    DrawHdPreview(PlainLine(0, 0, {std::string(kSampleRow1), std::string(kSampleRow2)}),
                  LinePlacement::kTwoRows);
    return;
  }
  DrawPreviewLine(std::string(kSampleRow1), std::string(kSampleRow2));
}

void TFormMain::ShowSelectedLine() {
  const TSubtitle* subtitle = session_.CurrentSubtitle();
  const int row = ListBoxPreview->currentRow();
  // No row selected, or a list that no longer matches the subtitle: keep what the preview shows.
  if (subtitle == nullptr || row < 0 || row >= subtitle->Count()) return;
  const TSubtitleLine& line = subtitle->GetLine(row + 1);
  // The output format decides first, so block drawing is considered for VobSub alone.
  if (session_.Settings.OutputFormat != kOutputVobSub) {
    DrawHdPreview(line, subtitle->Placement());
  } else if (UsesBlockDrawing(line, subtitle->Placement(), session_.Settings)) {
    DrawPreviewBlocks(line);
  } else {
    DrawPreviewLine(line.Text1(), line.Text2());
  }
}

void TFormMain::RedrawPreview() {
  // The sample comes first so that it remains when no valid line is selected; otherwise the
  // selected line is drawn over a fresh background and replaces it.
  DrawSample();
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
}

void TFormMain::ShowReadStatus() {
  // Both texts are cleared before the early return, so nothing about a former file stays in the
  // status line when no subtitle is loaded.
  read_status_.clear();
  read_warning_.clear();
  const TSubtitle* subtitle = session_.CurrentSubtitle();
  if (subtitle == nullptr || !subtitle->Loaded()) return ShowStatus();
  // An empty form name means that the exact readers took the file. This one flag picks the
  // wording, the advice and which warnings apply.
  const bool tolerant = !session_.LastReadForm().empty();
  const QString name = QFileInfo(open_dialog_sub_).fileName();
  read_status_ =
      QStringLiteral("%1: %2 subtitles, %3")
          .arg(name)
          .arg(subtitle->Count())
          .arg(tolerant ? QStringLiteral("%1 in %2")
                              .arg(FromUtf8(session_.LastReadForm()), FromUtf8(session_.LastReadEncoding()))
                        : QStringLiteral("exact SRT and frame-based readers"));
  const ReadProblems problems = FindReadProblems(*subtitle);
  const QString where = tolerant ? QStringLiteral("choose the file's encoding under Options")
                                 : QStringLiteral("tick \"Read real-world subtitle files\" under Options");
  QStringList warnings;
  if (problems.Unreadable > 0)
    warnings << QStringLiteral("%1 characters could not be read (shown as \uFFFD): %2")
                    .arg(problems.Unreadable)
                    .arg(where);
  // Third rows and tags are reported for the exact readers only, while unreadable characters are
  // reported for both kinds.
  if (!tolerant && problems.ThirdRows > 0)
    warnings << QStringLiteral("%1 subtitles have a third row, which is not drawn: %2")
                    .arg(problems.ThirdRows)
                    .arg(where);
  if (!tolerant && problems.Tags > 0)
    warnings << QStringLiteral("%1 subtitles hold tags such as {\\an8}, drawn as text: %2")
                    .arg(problems.Tags)
                    .arg(where);
  read_warning_ = warnings.join(QStringLiteral("; "));
  ShowStatus();
}

void TFormMain::CheckFontInstalled() {
  font_warning_.clear();
  const ConversionSettings& settings = session_.Settings;
  try {
    const FontMatch match = MatchFont(settings.FontName, settings.FontStyle & kStyleBold,
                                      settings.FontStyle & kStyleItalic, settings.FontCharset);
    // Case is ignored, so "arial" matched as "Arial" gives no warning; a different family name
    // means a substitute is drawn.
    if (QString::fromStdString(match.Family)
            .compare(QString::fromStdString(settings.FontName), Qt::CaseInsensitive) != 0) {
      font_warning_ = QStringLiteral("the font \"%1\" is not installed: drawn in %2")
                          .arg(FromUtf8(settings.FontName), FromUtf8(match.Family));
    }
  } catch (const std::exception& e) {
    // A failed match becomes a warning in the status line, not an error box as Guarded would show,
    // and the status is still refreshed below.
    font_warning_ = FromUtf8(e.what());
  }
  ShowStatus();
}

void TFormMain::ShowStatus() {
  // The line is rebuilt from three stored texts, so the file check and the font check can each
  // refresh their own part without losing the other's.
  QStringList warnings;
  for (const QString& warning : {read_warning_, font_warning_}) {
    if (!warning.isEmpty()) warnings << warning;
  }
  QStringList lines;
  if (!read_status_.isEmpty()) lines << read_status_.toHtmlEscaped();
  if (!warnings.isEmpty()) {
    // The warnings are escaped before they go into the span, so a "<" in a font name shows as a
    // character and is not taken for a tag.
    lines << QStringLiteral("<span style=\"color:#b00000\">Warning: %1</span>")
                 .arg(warnings.join(QStringLiteral("; ")).toHtmlEscaped());
  }
  LabelStatus->setText(lines.join(QStringLiteral("<br>")));
}

void TFormMain::ListBoxPreviewClick() {
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
}

void TFormMain::TrackBarOffsetChange() {
  DrawSample();
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
  LabelOffset->setText(QString::number(session_.Settings.Offset));
}

void TFormMain::TrackBarOffsetOrChange() {
  ConversionSettings& settings = session_.Settings;
  // Odd values move up by one: 7 is set as 8. Testing against 0 also catches negative odd numbers,
  // whose remainder is -1, so -3 would be set as -2.
  if (settings.OffsetOr % 2 != 0) {
    settings.SetOffsetOr(settings.OffsetOr + 1);
    ShowOffsets();
  }
  DrawSample();
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
  // `settings` is a reference to the session's settings, so the label shows the value after the
  // rounding above.
  LabelOffset_or->setText(QString::number(settings.OffsetOr));
}

void TFormMain::ComboBoxFontSizeChange() {
  DrawSample();
  if (!session_.Flags.SubtitleReady) return;
  ShowSelectedLine();
  setWindowTitle(kCaptionChecking);
  // Guarded catches the std::exception of a failed check, so the next line still puts the normal
  // caption back.
  Guarded([this] { CheckLoadedSubtitle(); });
  setWindowTitle(kMainCaption);
}

// ---- UserFeedback, and the controls a run disables

void TFormMain::ShowMessage(std::string_view text) {
  dialogs_->Message(this, FromUtf8(text));
}

void TFormMain::ShowError(std::string_view text) {
  dialogs_->Error(this, FromUtf8(text));
}

bool TFormMain::IsCancelled() {
  // An Abort click or the closing of the window arrives here and stops the run through RequestStop.
  dialogs_->ProcessPendingEvents();
  // The flags are read after the events are handled, so an Abort click taken in this very call
  // already counts. During a Blu-ray run its own flag answers and the session is not asked.
  if (bluray_running_) return bluray_stop_;
  return session_.RunStopped();
}

void TFormMain::SetProgress(int position, int maximum) {
  // A position above the maximum shows as full; QProgressBar would ignore it instead.
  const int top = std::max(maximum, 1);
  ProgressBar->setRange(0, top);
  ProgressBar->setValue(position > maximum ? top : std::clamp(position, 0, top));
}

void TFormMain::EnableSettingControls(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           GroupBoxInput, GroupBoxOutput, GroupBoxFontColor, GroupBoxGeneralSettings, GroupBoxFonts,
           ListBoxPreview, BitBtnAddBatch, BitBtnAbout, BitBtnToggleSettings, BitBtnDockTopOrBottom}) {
    control->setEnabled(enabled);
  }
  // The Generate button is not in the list above: during a run it serves as the Abort button, so
  // only its caption changes.
  BitBtnGenerateVobsub->setText(enabled ? QStringLiteral("Generate") : QStringLiteral("Abort"));
}

}  // namespace quilldeck::ui
