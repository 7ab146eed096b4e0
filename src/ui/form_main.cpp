#include "ui/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <clocale>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "bluray/bluray_output.h"
#include "job/errors.h"
#include "job/settings_file.h"
#include "render/frame_geometry.h"
#include "render/line_renderer.h"
#include "render/width_check.h"
#include "ui/dialogs.h"
#include "ui/form_about.h"
#include "ui/form_color_options.h"
#include "ui/main_window_places.h"
#include "ui/main_window_texts.h"
#include "ui/preview_picture.h"
#include "ui/window_pictures.h"
#include "vobsub/conversion_driver.h"

namespace quilldeck::ui {

using namespace main_window;

TFormMain::TFormMain(const QStringList& arguments, std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      session_(*this),
      arguments_(arguments) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  client_height_ = ClientHeightForScreen();
  setFixedSize(kClientWidth, client_height_);
  setWindowIcon(ProgramIcon());
  BuildControls();
  FormCreate();

  // The colour method lives in the options dialog, which exists only from here on; nothing before this
  // point reads or sets the method.
  form_color_options_ = new TFormColorOptions(this);
  form_about_ = new TFormAbout(this);
  session_.Settings.Method = form_color_options_->Method();
  connect(form_color_options_, &TFormColorOptions::methodChanged, this,
          [this](int method) { session_.Settings.Method = method; });
  connect(form_color_options_, &TFormColorOptions::refreshColorBoxes, this, &TFormMain::ColorOptionsClosed);
  // Wrapping changes which lines fit: redraw and check the loaded lines again, as a font change does.
  connect(form_color_options_, &TFormColorOptions::wrapRowsChanged, this, [this](bool wrap) {
    session_.Settings.WrapRows = wrap;
    ComboBoxFontSizeChange();
  });
  connect(form_color_options_, &TFormColorOptions::dvdOptionsChanged, this, [this] {
    form_color_options_->TakeDvdOptions(session_.Settings);
    DrawSample();
    if (session_.Flags.SubtitleReady) ShowSelectedLine();
  });
  connect(form_color_options_, &TFormColorOptions::readingChanged, this, [this] {
    session_.Settings.TolerantReader = form_color_options_->TolerantReader();
    session_.Settings.Encoding = form_color_options_->Encoding().toStdString();
  });

  session_.OnLineRendered = [this](const TSubtitleLine&, const TLinePicture& picture) {
    preview_image_ = ImageFromPicture(picture);
    ShowPreviewImage();
  };
  ConnectControls();
}

TFormMain::~TFormMain() = default;

// ---- creation, activation, close

void TFormMain::FormCreate() {
  // Qt sets the C library's locale from the environment; the core's number texts always use ".".
  std::setlocale(LC_NUMERIC, "C");
  setWindowTitle(kMainCaption);
  ApplyDockLayout(0);
  ApplySettingsLayout(1);
  // Until the first toggle or Defaults click the list keeps its first place.
  ListBoxPreview->setGeometry(kListLeft, kListTopAtStart, kListWidth, kListHeightAtStart);
  dock_picture_ = kPictureChevronDown;
  toggle_picture_ = kPictureWindowCompact;
  BitBtnDockTopOrBottom->setIcon(ImageListPicture(dock_picture_));
  BitBtnToggleSettings->setIcon(ImageListPicture(toggle_picture_));
  {
    const QSignalBlocker block_offset(TrackBarOffset);
    const QSignalBlocker block_offset_or(TrackBarOffsetOr);
    TrackBarOffset->setValue(session_.Settings.Offset);
    TrackBarOffsetOr->setValue(session_.Settings.OffsetOr);
  }
  ShowColorBoxes();

  session_.Flags.CommandLineMode = false;
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(arguments_.size()));
  for (const QString& arg : arguments_) args.push_back(arg.toStdString());
  parameters_ = DecideMode(args);
  session_.Flags.CommandLineMode = parameters_.has_value();
  // A file manager opens a subtitle with the program by giving its path as the only argument.
  if (!parameters_ && arguments_.size() == 1 && !arguments_[0].isEmpty()) subtitle_argument_ = arguments_[0];
  setAcceptDrops(!session_.Flags.CommandLineMode);
}

bool TFormMain::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !activated_) {
    QTimer::singleShot(0, this, &TFormMain::FormActivate);
  }
  return QWidget::event(event);
}

void TFormMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Without a window manager a new window may never become active; the start-up step must still run,
  // and the window asks for the keyboard itself so that its shortcuts work from the start.
  if (!activated_) {
    activateWindow();
    QTimer::singleShot(0, this, &TFormMain::FormActivate);
  }
}

void TFormMain::FormActivate() {
  // The step reads the settings file and, unattended, runs the whole job: it must not run again when
  // the window is reactivated after a dialog.
  if (activated_) return;
  activated_ = true;
  if (session_.Flags.CommandLineMode) {
    ActivateUnattended();
  } else {
    ActivateInteractive();
  }
}

void TFormMain::ActivateInteractive() {
  Guarded([this] { LoadSettings(session_.Settings); });
  form_color_options_->SetMethod(session_.Settings.Method);
  form_color_options_->SetWrapRows(session_.Settings.WrapRows);
  form_color_options_->ShowDvdOptions(session_.Settings);
  form_color_options_->SetReading(session_.Settings.TolerantReader,
                                  QString::fromStdString(session_.Settings.Encoding));
  ShowSettings();
  LoadPreviewBackground();
  RefreshColorBoxes();
  CheckFontInstalled();
  if (!subtitle_argument_.isEmpty()) LoadSubtitle(std::exchange(subtitle_argument_, QString()));
}

void TFormMain::ActivateUnattended() {
  // The core's run of the fifteen parameters, with the window showing each step.
  BatchSteps steps;
  steps.SettingsApplied = [this] {
    form_color_options_->SetMethod(session_.Settings.Method);
    form_color_options_->SetWrapRows(session_.Settings.WrapRows);
    ShowSettings();
  };
  steps.LoadAndCheck = [this] {
    open_dialog_sub_ = QString::fromStdString(session_.Settings.SubtitleFileName);
    LoadPreviewBackground();
    return LoadSubtitle();  // an error while loading ends the job; a refusal does not
  };
  steps.ColorsApplied = [this] { ShowColorBoxes(); };
  steps.Generate = [this] { GenerateVobSub(); };
  if (RunBatchParameters(session_, *parameters_, steps) == BatchOutcome::kCompleted)
    emit endProgramRequested();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closed in the middle of a run: stop it as the Abort button would, so that the run closes its files
  // after the current line instead of converting on behind a window that is gone.
  session_.RequestStop();
  FormClose();
  event->accept();
}

QString TFormMain::DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return QString();
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  // Only while the window would take a click on "Load Srt,Txt": not during a run.
  if (BitBtnLoadSrtTxt->isEnabled() && GroupBoxInput->isEnabled() &&
      !DraggedFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (path.isEmpty() || !GroupBoxInput->isEnabled()) return;
  event->acceptProposedAction();
  LoadSubtitle(path);
}

void TFormMain::FormClose() {
  // A settings file that cannot be written is reported; the window closes all the same.
  Guarded([this] { SaveSettings(session_.Settings); });
}
// ---- loading, generating, batch

void TFormMain::ButtonLoadSrtClick() {
  LoadSubtitle();
}

void TFormMain::LoadSubtitleNamed(const QString& path) {
  LoadSubtitle(path);
}

bool TFormMain::LoadSubtitle(const QString& chosen) {
  QString file_name = chosen;
  if (file_name.isEmpty() && session_.Flags.CommandLineMode) file_name = open_dialog_sub_;
  if (file_name.isEmpty()) {
    file_name = dialogs_->OpenFile(this, QString(), SubtitleFilter(session_.Settings.TolerantReader),
                                   open_dialog_sub_);
    // Cancelled: the subtitle loaded before stays loaded, as the list and the preview show it.
    if (file_name.isEmpty()) return true;
  }
  open_dialog_sub_ = file_name;
  session_.Flags.SubtitleReady = false;
  session_.Flags.WidthCheckPassed = false;
  EditLoadSrt->setText(kLoadSrtText);
  // Let the window repaint where the dialog was.
  dialogs_->ProcessPendingEvents();
  setWindowTitle(kCaptionLoading);
  ListBoxPreview->clear();
  bool loaded = false;
  const bool ok = Guarded([this, &loaded] {
    try {
      loaded = session_.LoadSubtitleFile(open_dialog_sub_.toStdString());
    } catch (...) {
      setWindowTitle(kMainCaption);
      throw;
    }
  });
  ShowReadStatus();
  if (!ok) {
    DrawSample();
    return false;
  }
  if (loaded) {
    const TSubtitle& subtitle = *session_.CurrentSubtitle();
    {
      const QSignalBlocker block(ListBoxPreview);
      for (int i = 1; i <= subtitle.Count(); ++i) {
        ListBoxPreview->addItem(
            QString::fromStdString(ConversionSession::PreviewListEntry(subtitle.GetLine(i))));
      }
      if (subtitle.Count() > 0) ListBoxPreview->setCurrentRow(0);
    }
    CheckLoadedSubtitle();
  }
  // The preview shows the new file's first row (or the sample), never the previous file's picture.
  RedrawPreview();
  setWindowTitle(kMainCaption);
  return true;
}

void TFormMain::CheckLoadedSubtitle() {
  switch (session_.CheckLoadedSubtitle()) {
    case WidthCheckResult::kAccepted:
      EditLoadSrt->setText(FromUtf8(session_.Settings.SubtitleFileName));
      EditLoadSrt->setCursorPosition(static_cast<int>(EditLoadSrt->text().size()));
      break;
    case WidthCheckResult::kRefusedAfterLoad:
      // The lines are dropped: the user must reload.
      ListBoxPreview->clear();
      break;
    case WidthCheckResult::kNothingChecked:
    case WidthCheckResult::kRefusedAfterChange:
      break;
  }
}

void TFormMain::ButtonGenerateClick() {
  // During a run the button reads "Abort", and its click arrives while the run lets events through
  // between lines.
  if (bluray_running_) {
    bluray_stop_ = true;
    return;
  }
  if (!session_.RunStopped()) {
    session_.RequestStop();
    return;
  }
  if (session_.Settings.OutputFormat != kOutputVobSub && !session_.Flags.CommandLineMode) {
    GenerateBluray();
    return;
  }
  GenerateVobSub();
  // Started with the fifteen parameters, the program ends once a pair is written.
  if (session_.Flags.CommandLineMode && session_.LastOutcome() == RunOutcome::kCompleted) {
    emit endProgramRequested();
  }
}

void TFormMain::GenerateVobSub() {
  EnableSettingControls(false);
  Guarded([this] { session_.Start(); });
  EnableSettingControls(true);
}

void TFormMain::GenerateBluray() {
  if (!session_.Flags.SubtitleReady || session_.CurrentSubtitle() == nullptr) {
    ShowMessage("Please load a Srt/Sub/Txt subtitle.");
    return;
  }
  const ConversionSettings& settings = session_.Settings;
  const auto format =
      settings.OutputFormat == kOutputSup ? bluray::BlurayFormat::kSup : bluray::BlurayFormat::kBdn;
  EnableSettingControls(false);
  bluray_running_ = true;
  bluray_stop_ = false;
  Guarded([&] {
    const bluray::VideoFormat video =
        bluray::VideoFormatFor(settings.Resolution, bluray::FrameRateFromText(settings.FpsText()));
    const std::string output =
        session_.HoldsAssScript()
            ? bluray::WriteBlurayScriptOutput(session_.AssScript(), settings, format, video,
                                              session_.OutputName(""), session_.Feedback())
            : bluray::WriteBlurayOutput(*session_.CurrentSubtitle(), settings, format, video,
                                        session_.OutputName(""), session_.LineRenderer(),
                                        session_.Feedback());
    ShowMessage(bluray_stop_ ? "Aborted: " + output + " holds the subtitles before the stop."
                             : "Written: " + output);
  });
  bluray_running_ = false;
  EnableSettingControls(true);
}

void TFormMain::ButtonBatchClick() {
  const auto ask_file_name = [this] {
    return dialogs_->SaveFile(this, QString(), kBatchFilter, QString::fromStdString(batch_.FileName()))
        .toStdString();
  };
  const std::string program_dir = QCoreApplication::applicationDirPath().toStdString();
  // The line reads the file in the encoding the window found (and the preview showed) where the user
  // chose none: found again without the window's language hint, a short file could come out otherwise.
  ConversionSettings job = session_.Settings;
  if (job.TolerantReader && job.Encoding.empty()) job.Encoding = session_.LastReadEncoding();
  Guarded([&] { batch_.ButtonBatchClick(job, session_.Flags, *this, ask_file_name, program_dir); });
}
// ---- settings handlers

void TFormMain::ComboBoxFpsChange() {
  LoadPreviewBackground();
  RedrawPreview();
}

void TFormMain::BitBtnChangeImageClick() {
  ConversionSettings& settings = session_.Settings;
  open_dialog_pal_ = dialogs_->OpenFile(this, kPalDialogTitle, kPalDialogFilter, open_dialog_pal_);
  if (!open_dialog_pal_.isEmpty()) {
    settings.ImagePALPath = open_dialog_pal_.toStdString();
    LoadPreviewBackground();
  }
  open_dialog_ntsc_ = dialogs_->OpenFile(this, kNtscDialogTitle, kNtscDialogFilter, open_dialog_ntsc_);
  if (!open_dialog_ntsc_.isEmpty()) {
    settings.ImageNTSCPath = open_dialog_ntsc_.toStdString();
    LoadPreviewBackground();
  }
  RedrawPreview();
}

void TFormMain::ColorBoxAntialiasChange() {
  // Refills never get here (they are quiet): this is a colour the user picked.
  ComboBoxFontSizeChange();
}

void TFormMain::BitBtnSelectFontClick() {
  ConversionSettings& settings = session_.Settings;
  QFont font(QString::fromStdString(settings.FontName));
  if (settings.FontSize > 0) font.setPointSize(settings.FontSize);
  font.setBold(settings.FontStyle & kStyleBold);
  font.setItalic(settings.FontStyle & kStyleItalic);
  font.setUnderline(settings.FontStyle & kStyleUnderline);
  font.setStrikeOut(settings.FontStyle & kStyleStrikeOut);
  const std::optional<QFont> chosen = dialogs_->ChooseFont(this, font);
  if (!chosen) return;
  settings.FontName = chosen->family().toStdString();
  if (chosen->pointSize() > 0) settings.FontSize = chosen->pointSize();
  // The character set stays: Qt's fonts carry none, the family decides the script.
  settings.FontStyle = (chosen->bold() ? kStyleBold : 0) | (chosen->italic() ? kStyleItalic : 0) |
                       (chosen->underline() ? kStyleUnderline : 0) |
                       (chosen->strikeOut() ? kStyleStrikeOut : 0);
  CheckFontInstalled();
  ComboBoxFontSizeChange();
}

void TFormMain::BitBtnDefaultsClick() {
  ApplyDockLayout(0);
  ApplySettingsLayout(1);
  session_.Settings.ResetToDefaults();
  // Greek is where the list starts, not a language the user chose.
  session_.Settings.LanguageHint = false;
  form_color_options_->SetMethod(session_.Settings.Method);
  form_color_options_->SetWrapRows(session_.Settings.WrapRows);
  form_color_options_->ShowDvdOptions(session_.Settings);
  form_color_options_->SetReading(session_.Settings.TolerantReader,
                                  QString::fromStdString(session_.Settings.Encoding));
  ShowSettings();
  LoadPreviewBackground();
  dock_picture_ = kPictureChevronDown;
  toggle_picture_ = kPictureWindowCompact;
  BitBtnDockTopOrBottom->setIcon(ImageListPicture(dock_picture_));
  BitBtnToggleSettings->setIcon(ImageListPicture(toggle_picture_));
  form_color_options_->SetMethod(kMethodPcDvd);
  RefreshColorBoxes();
  CheckFontInstalled();
  RedrawPreview();
}

void TFormMain::BitBtnDockTopOrBottomClick() {
  ApplyDockLayout(dock_state_ == 0 ? 1 : 0);
  dock_picture_ = dock_state_ == 0 ? kPictureChevronDown : kPictureChevronUp;
  BitBtnDockTopOrBottom->setIcon(ImageListPicture(dock_picture_));
}

void TFormMain::BitBtnToggleSettingsClick() {
  ApplySettingsLayout(settings_shown_ == 1 ? 0 : 1);
  toggle_picture_ = settings_shown_ == 1 ? kPictureWindowFull : kPictureWindowCompact;
  BitBtnToggleSettings->setIcon(ImageListPicture(toggle_picture_));
}

void TFormMain::ButtonColorOptionsClick() {
  dialogs_->ShowModal(*form_color_options_);
}

void TFormMain::ButtonAboutClick() {
  dialogs_->ShowModal(*form_about_);
}

void TFormMain::RefreshColorBoxes() {
  session_.Settings.Method = form_color_options_->Method();
  session_.Settings.RefreshColorBoxes();
  ShowColorBoxes();
}

void TFormMain::ColorOptionsClosed() {
  session_.Settings.Method = form_color_options_->Method();
  session_.Settings.RefillColorBoxesKeepingColors();
  ShowColorBoxes();
  RedrawPreview();
}
}  // namespace quilldeck::ui
