// The colour options dialog: the colour method lives in its four option buttons. Leaving it by its
// Close button refills the main window's colour lists for the chosen method, keeping the colours
// chosen; leaving it by the window's close box does not.
#pragma once

#include <QDialog>
#include <array>

#include "job/conversion_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quilldeck::ui {

class TFormColorOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TFormColorOptions(QWidget* parent = nullptr);

  // The method of the selected option button (0 to 3).
  int Method() const;
  // Selects the button of `method`; a method outside 0..3 selects nothing new.
  void SetMethod(int method);

  // The DVD options' check boxes from the settings (without signals), and the settings from them.
  void ShowDvdOptions(const ConversionSettings& settings);
  void TakeDvdOptions(ConversionSettings& settings) const;
  // How subtitle files are read: the tolerant reader or the exact ones, and the encoding ("" finds it).
  bool TolerantReader() const;
  QString Encoding() const;
  void SetReading(bool tolerant, const QString& encoding);
  // Ticks the "Wrap long rows" box without signalling a change (the settings are being shown).
  void SetWrapRows(bool wrap);

  static QString DescriptionText(int method);
  static QString InfoText();

  QGroupBox* GroupBoxSelectMethod = nullptr;
  QLabel* colors = nullptr;
  QRadioButton* RadioButtonPC = nullptr;
  QRadioButton* RadioButtonDVD = nullptr;
  QRadioButton* RadioButtonPCDVD = nullptr;
  QRadioButton* RadioButtonPCDVDSafe = nullptr;
  QGroupBox* GroupBoxInfo = nullptr;
  QPushButton* BitBtnDownloadIfo = nullptr;
  // For DVD authors: forced subtitles, the 16:9 squeeze, the palette file for dvdauthor.
  QGroupBox* GroupBoxDvd = nullptr;
  QCheckBox* CheckBoxForced = nullptr;
  QCheckBox* CheckBoxAnamorphic = nullptr;
  QCheckBox* CheckBoxPaletteFile = nullptr;
  QPushButton* BitBtnClose = nullptr;
  QGroupBox* GroupBoxReading = nullptr;
  QCheckBox* CheckBoxReadRealWorldFiles = nullptr;
  QComboBox* ComboBoxEncoding = nullptr;
  QCheckBox* CheckBoxWrapRows = nullptr;

  void BitBtnCloseClick();
  void BitBtnDownloadIfoClick();

 signals:
  // An option button became selected (by the user or by SetMethod).
  void methodChanged(int method);
  // The Close button: the main window refills its colour lists for Method(), keeping their colours.
  void refreshColorBoxes();
  // A DVD option's check box was clicked.
  void dvdOptionsChanged();
  // The reading check box or the encoding changed (by the user or by SetReading).
  void readingChanged();
  // The user ticked or cleared "Wrap long rows".
  void wrapRowsChanged(bool wrap);

 private:
  std::array<QRadioButton*, 4> buttons_{};
};

}  // namespace quilldeck::ui
