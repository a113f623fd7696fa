#pragma once

#include <QObject>

class QScrollBar;
class QWidget;

namespace orvante::window {

// Moves the browser from the keyboard while a grid cell, a field button or the chart has
// the focus (Home first record, End newest, Left/Right one record, PageUp/PageDown ten),
// and with the mouse wheel over the chart (a notch away from the user: the record before).
// The moves go through the scroll bar, as the user's own drags do.
class BrowserKeys : public QObject {
 public:
  static constexpr int kPageRecords = 10;

  explicit BrowserKeys(QScrollBar& browser);

  // Keys pressed in widget move the browser.
  void WatchKeys(QWidget* widget);
  // Keys pressed in widget and the wheel turned over it move the browser.
  void WatchKeysAndWheel(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveTo(int position);

  QScrollBar& browser_;
  // Wheel turns too small for a notch (touch pads) add up until they make one.
  int wheel_rest_ = 0;
};

// Escape closes window, as it does a dialog.
void CloseOnEscape(QWidget* window);

}  // namespace orvante::window
