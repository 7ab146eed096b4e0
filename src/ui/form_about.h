// The about box: the program's name and version, a description, the usage text (which also explains
// the batch mode) and buttons to the program's web pages.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quilldeck::ui {

class ClickableLabel;

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);

  // The texts exactly as the box shows them, lines joined by CR LF.
  static QString InfoText();
  static QString UsageText();

  QLabel* LabelHeader = nullptr;
  ClickableLabel* ImageBrenholt = nullptr;
  ClickableLabel* LabelMadeByBrenholt = nullptr;
  QLabel* LabelInfo = nullptr;
  QPlainTextEdit* MemoInfo = nullptr;
  QPushButton* BitBtnQuilldeckHome = nullptr;
  QPushButton* BitBtnStackweave = nullptr;
  QPushButton* BitBtnDocumentation = nullptr;
  QPushButton* BitBtnCheckForUpdates = nullptr;
  ClickableLabel* ImageDonate = nullptr;

  void FormCreate();
  void ImageBrenholtClick();
  void LabelMadeByBrenholtClick();
  void BitBtnQuilldeckHomeClick();
  void BitBtnCheckForUpdatesClick();
  void BitBtnDocumentationClick();
  void BitBtnStackweaveClick();
  void ImageDonateClick();
};

}  // namespace quilldeck::ui
