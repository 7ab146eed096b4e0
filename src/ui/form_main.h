// The main window: its controls are views of the session's settings, its preview shows a subtitle
// line over a PAL or NTSC picture as the VobSub will show it, and its buttons start the core's actions.
// It is also the core's UserFeedback: message boxes, the progress bar, and the event processing between
// the lines of a run, where an Abort click arrives.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <memory>
#include <optional>

#include "job/batch_file.h"
#include "job/command_line.h"
#include "job/user_feedback.h"
#include "ui/dialogs.h"
#include "vobsub/conversion_session.h"

class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;

namespace quilldeck::ui {

class TFormAbout;
class TFormColorOptions;

inline const QString kMainCaption = QStringLiteral("Quilldeck By Brenholt");

class TFormMain : public QWidget, public UserFeedback {
  Q_OBJECT

 public:
  // `arguments` are the program's arguments after its own path; they decide the mode. `dialogs`
  // answers for every modal box and dialog (QtDialogs when null).
  explicit TFormMain(const QStringList& arguments, std::unique_ptr<Dialogs> dialogs = nullptr,
                     QWidget* parent = nullptr);
  ~TFormMain() override;

  // The state the window works on.
  ConversionSession& Session() { return session_; }
  ConversionSettings& Settings() { return session_.Settings; }
  const JobFlags& Flags() const { return session_.Flags; }
  TFormColorOptions& FormColorOptions() { return *form_color_options_; }
  TFormAbout& FormAbout() { return *form_about_; }
  Dialogs& GetDialogs() { return *dialogs_; }
  // The picture the preview shows now.
  const QImage& PreviewImage() const { return preview_image_; }

  // Layout state: the panel at the top (0) or the bottom (1); the setting groups shown (1) or not (0).
  int DockState() const { return dock_state_; }
  int SettingsShown() const { return settings_shown_; }
  // Which image-list picture each small button shows.
  int DockPicture() const { return dock_picture_; }
  int TogglePicture() const { return toggle_picture_; }
  // The file names the dialogs hold.
  const QString& OpenDialogsubFileName() const { return open_dialog_sub_; }
  const std::string& BatchFileName() const { return batch_.FileName(); }

  // Controls, named by kind and role.
  QLabel* Preview = nullptr;
  QFrame* PanelSettings = nullptr;
  QGroupBox* GroupBoxInput = nullptr;
  QPushButton* BitBtnLoadSrtTxt = nullptr;
  QLineEdit* EditLoadSrt = nullptr;
  QComboBox* ComboBoxFps = nullptr;
  QGroupBox* GroupBoxOutput = nullptr;
  QComboBox* ComboBoxVobsubLanguage = nullptr;
  QGroupBox* GroupBoxFonts = nullptr;
  QPushButton* BitBtnSelectFont = nullptr;
  QSlider* TrackBarOffset = nullptr;
  QSlider* TrackBarOffsetOr = nullptr;
  QLabel* LabelOffset = nullptr;
  QLabel* LabelOffset_or = nullptr;
  QComboBox* ComboBoxAlign = nullptr;
  QComboBox* ComboBoxOutlineWidth = nullptr;
  QGroupBox* GroupBoxFontColor = nullptr;
  QComboBox* ColorBoxAntialias = nullptr;
  QComboBox* ColorBoxOutline = nullptr;
  QComboBox* ColorBoxText = nullptr;
  QPushButton* BitBtnColorOptions = nullptr;
  QGroupBox* GroupBoxGeneralSettings = nullptr;
  QPushButton* BitBtnDefaults = nullptr;
  QPushButton* BitBtnChangeImage = nullptr;
  QPushButton* BitBtnGenerateVobsub = nullptr;
  QPushButton* BitBtnAddBatch = nullptr;
  QPushButton* BitBtnAbout = nullptr;
  QToolButton* BitBtnDockTopOrBottom = nullptr;
  QToolButton* BitBtnToggleSettings = nullptr;
  QListWidget* ListBoxPreview = nullptr;
  QProgressBar* ProgressBar = nullptr;
  // Under the window: the form and encoding a file was read in, and warnings (characters that could
  // not be read, a font that is not installed).
  QLabel* LabelStatus = nullptr;

  // Handlers.
  void FormCreate();
  // The start-up's activation step; runs once, at the first activation (later calls do nothing).
  void FormActivate();
  // Marks the activation step as done without running it (a run that needs neither the settings file
  // nor the parameters, such as the screenshot).
  void SkipActivation() { activated_ = true; }
  void FormClose();
  void ButtonLoadSrtClick();
  // Loads `path` as "Load Srt,Txt" would after its dialog: the file given as the program's only
  // argument and a file dropped on the window come this way.
  void LoadSubtitleNamed(const QString& path);
  void ButtonGenerateClick();
  void ButtonBatchClick();
  void ComboBoxFpsChange();
  void BitBtnChangeImageClick();
  void ColorBoxAntialiasChange();
  void BitBtnSelectFontClick();
  void BitBtnDefaultsClick();
  void BitBtnDockTopOrBottomClick();
  void BitBtnToggleSettingsClick();
  void ButtonColorOptionsClick();
  void ButtonAboutClick();
  void ListBoxPreviewClick();
  void TrackBarOffsetChange();
  void TrackBarOffsetOrChange();
  void ComboBoxFontSizeChange();

  // Preview operations.
  void LoadPreviewBackground();
  void DrawPreviewLine(const std::string& text1, const std::string& text2);
  // A line drawn by its blocks (all rows, wrapped where wrapping is on, placed by their alignment).
  void DrawPreviewBlocks(const TSubtitleLine& line);
  // Refills the three colour lists for the colour options dialog's method, entries 1, 0 and 2.
  void RefreshColorBoxes();
  // The colour options dialog's Close: the lists are refilled for its method keeping the colours chosen
  // (the nearest ones where the list changes), and the preview redrawn.
  void ColorOptionsClosed();

  // UserFeedback.
  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override;
  void SetProgress(int position, int maximum) override;
  bool IsCancelled() override;

 signals:
  // A successful unattended run is complete: the program ends (without closing the window, so the
  // settings file stays untouched).
  void endProgramRequested();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();
  void ApplyDockLayout(int state);
  void ApplySettingsLayout(int shown);
  // Puts every setting into its control without firing the controls' change handlers.
  void ShowSettings();
  void ShowColorBoxes();
  void ShowOffsets();
  void ShowPreviewImage();
  void DrawSample();
  // A Blu-ray output's preview: the line drawn at the chosen frame's size with smooth edges.
  void DrawHdPreview(const TSubtitleLine& line, LinePlacement placement);
  // Generate for a Blu-ray format: the loaded subtitle written as NAME.sup or the folder NAME.bdn.
  void GenerateBluray();
  // Generate for the VobSub pair: the session's run, with the settings locked and the button reading
  // "Abort" meanwhile.
  void GenerateVobSub();
  void ShowSelectedLine();
  // Draws the sample, then the selected row of a ready subtitle: after any change that moves or
  // colours the text.
  void RedrawPreview();
  // Places the panel, the preview area under or over it and the status line.
  void PlacePanelAndPreview();
  // The status line from what the last load read and whether the font is installed.
  void ShowReadStatus();
  void CheckFontInstalled();
  void ShowStatus();
  void ActivateInteractive();
  // The fifteen parameters' run through the core's driver, each step shown in the window.
  void ActivateUnattended();
  // The load handler's work on `chosen`, or on the dialog's answer when that is empty; false when an
  // error ended it (already shown).
  bool LoadSubtitle(const QString& chosen = QString());
  // The one local file a drag carries; empty when it carries anything else.
  static QString DraggedFile(const QMimeData* data);
  // The width check of the loaded lines: an accepted file's path is shown, refused lines are dropped.
  void CheckLoadedSubtitle();
  // During a run the setting controls are disabled and Generate reads "Abort".
  void EnableSettingControls(bool enabled);
  // Runs a handler body, showing any error of the core in an error box; false when one was shown.
  template <typename Body>
  bool Guarded(Body&& body);

  std::unique_ptr<Dialogs> dialogs_;
  ConversionSession session_;
  TFormColorOptions* form_color_options_ = nullptr;
  TFormAbout* form_about_ = nullptr;
  BatchWriter batch_;
  QStringList arguments_;
  std::optional<CommandLineParameters> parameters_;
  // A subtitle given as the only argument, loaded once the interactive start has run.
  QString subtitle_argument_;
  QImage preview_image_;
  QString open_dialog_sub_;
  QString open_dialog_pal_;
  QString open_dialog_ntsc_;
  QString read_status_;
  QString read_warning_;
  QString font_warning_;
  int client_height_ = 0;
  int dock_state_ = 0;
  int settings_shown_ = 1;
  int dock_picture_ = 0;
  int toggle_picture_ = 0;
  bool activated_ = false;
  bool row_changed_by_press_ = false;
  // A Blu-ray run in progress, and whether its Abort was clicked (the session's own state belongs to the
  // VobSub run).
  bool bluray_running_ = false;
  bool bluray_stop_ = false;
};

template <typename Body>
bool TFormMain::Guarded(Body&& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    // Errors of the core end the handler that raised them; the program goes on with whatever state the
    // handler had reached.
    ShowError(e.what());
    return false;
  }
}

}  // namespace quilldeck::ui
