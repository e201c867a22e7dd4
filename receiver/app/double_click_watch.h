// Runs an action when a widget is double-clicked: for labels and captions,
// which have no signal of their own for it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>

namespace kal {

class DoubleClickWatch : public QObject {
 public:
  DoubleClickWatch(QWidget* watched, std::function<void()> action) : QObject(watched), action_(std::move(action)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      action_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> action_;
};

}  // namespace kal
