// The main window's preview of a line over the frame's background, and the window as the core's
// UserFeedback.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <string>

#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/width_check.h"
#include "ui/form_main.h"
#include "ui/form_main_parts.h"
#include "ui/preview_picture.h"

namespace quilldeck::ui {

using namespace main_window;

// ---- preview

void TFormMain::LoadPreviewBackground() {
  preview_image_ = PreviewBackground(session_.Settings);
  Preview->resize(kFrameWidth, preview_image_.height());
  ShowPreviewImage();
}

void TFormMain::ShowPreviewImage() {
  if (session_.Settings.Anamorphic) {
    const QImage shown = AnamorphicDisplay(preview_image_);
    Preview->resize(shown.size());
    Preview->setPixmap(QPixmap::fromImage(shown));
    return;
  }
  Preview->setPixmap(QPixmap::fromImage(preview_image_));
}

void TFormMain::DrawPreviewLine(const std::string& text1, const std::string& text2) {
  LoadPreviewBackground();
  Guarded([&] {
    const ConversionSettings& settings = session_.Settings;
    TextEngine& engine = session_.Engine();
    if (!LineFits(engine, settings, text1, text2)) {
      ShowMessage(TooLongMessage(text1, text2, TooLongWhen::kPreview));
      return;
    }
    const TLineLayout layout = LayOutLine(engine, text1, text2, settings, preview_image_.height());
    TLinePicture picture = PictureFromImage(preview_image_);
    DrawRows(engine, picture, text1, text2, layout, settings);
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  });
}

void TFormMain::DrawPreviewBlocks(const TSubtitleLine& line) {
  LoadPreviewBackground();
  Guarded([&] {
    const ConversionSettings& settings = session_.Settings;
    TBlockLayout layout;
    const TLayoutCheck check =
        LayOutBlocks(session_.Engine(), line, settings, preview_image_.height(), layout);
    if (check.Problem == LayoutProblem::kRowTooWide) {
      ShowMessage(TooLongMessage(check.Row, "", TooLongWhen::kPreview));
      return;
    }
    if (check.Problem == LayoutProblem::kTooTall) {
      ShowMessage("The subtitle has " + std::to_string(check.Rows) + " rows: more than the frame holds.");
      return;
    }
    TLinePicture picture = PictureFromImage(preview_image_);
    DrawBlockRows(session_.Engine(), picture, layout, settings);
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  });
}

void TFormMain::DrawSample() {
  DrawPreviewLine(std::string(kSampleRow1), std::string(kSampleRow2));
}

void TFormMain::ShowSelectedLine() {
  const TSubtitle* subtitle = session_.CurrentSubtitle();
  const int row = ListBoxPreview->currentRow();
  // No row selected, or a list that no longer matches the subtitle: keep what the preview shows.
  if (subtitle == nullptr || row < 0 || row >= subtitle->Count()) return;
  const TSubtitleLine& line = subtitle->GetLine(row + 1);
  if (UsesBlockDrawing(line, subtitle->Placement(), session_.Settings)) {
    DrawPreviewBlocks(line);
  } else {
    DrawPreviewLine(line.Text1(), line.Text2());
  }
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
  if (settings.OffsetOr % 2 != 0) {
    settings.SetOffsetOr(settings.OffsetOr + 1);
    ShowOffsets();
  }
  DrawSample();
  if (session_.Flags.SubtitleReady) ShowSelectedLine();
  LabelOffset_or->setText(QString::number(settings.OffsetOr));
}

void TFormMain::ComboBoxFontSizeChange() {
  DrawSample();
  if (!session_.Flags.SubtitleReady) return;
  ShowSelectedLine();
  setWindowTitle(kCaptionChecking);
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
  BitBtnGenerateVobsub->setText(enabled ? QStringLiteral("Generate") : QStringLiteral("Abort"));
}

}  // namespace quilldeck::ui
