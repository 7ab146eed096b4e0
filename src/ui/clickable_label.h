// A label that acts as a link: hand cursor, and a click signal.
#pragma once

#include <QLabel>

namespace quilldeck::ui {

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace quilldeck::ui
