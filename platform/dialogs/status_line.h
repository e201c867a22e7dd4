// A one-line status label: text() is the whole text, which is drawn cut short
// with an ellipsis when the line is too narrow, and shown whole as the tooltip.
#pragma once

#include <QLabel>

namespace kal {

class StatusLine : public QLabel {
 public:
  explicit StatusLine(QWidget* parent = nullptr);
  // The text and its tooltip.
  void setStatus(const QString& text);

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kal
