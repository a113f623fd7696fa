/*
 * Turns keys and wheel turns on watched widgets into moves of the record browser's scroll bar.
 * Keys are taken on every watched widget, but wheel turns only on widgets marked with a property
 * by WatchKeysAndWheel. Every move is clamped to the bar's range and set as its value, so it
 * reaches the rest of the window the same way the user's own drags do. CloseOnEscape is a separate
 * helper that binds Escape to a window's close.
 */
#include "window/keyboard.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

namespace orvante::window {
namespace {

// Marks the widgets whose wheel turns move the browser; widgets that only watch keys lack it, so
// their wheel events pass through.
constexpr const char* kWheelProperty = "orvante_browser_wheel";
constexpr int kWheelNotch = 120;  // angleDelta of one notch, in eighths of a degree

}  // namespace

// Parented to the scroll bar, so the filter is deleted together with it.
BrowserKeys::BrowserKeys(QScrollBar& browser) : QObject(&browser), browser_(browser) {}

void BrowserKeys::WatchKeys(QWidget* widget) {
  widget->installEventFilter(this);
}

void BrowserKeys::WatchKeysAndWheel(QWidget* widget) {
  // The wheel reaches the innermost widget under the mouse first: one inside the chart, if it
  // shows one.
  QList<QWidget*> widgets = widget->findChildren<QWidget*>();
  // The outer widget itself is watched too, not only its children.
  widgets.prepend(widget);
  for (QWidget* each : widgets) {
    each->setProperty(kWheelProperty, true);
    each->installEventFilter(this);
  }
}

void BrowserKeys::MoveTo(int position) {
  browser_.setValue(std::clamp(position, browser_.minimum(), browser_.maximum()));
}

bool BrowserKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Control, Alt or Meta pass through, so shortcuts keep working; the keys that are
    // handled return true and go no further.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int now = browser_.value();
    switch (key->key()) {
      case Qt::Key_Home:
        MoveTo(browser_.minimum());
        return true;
      case Qt::Key_End:
        MoveTo(browser_.maximum());
        return true;
      case Qt::Key_Left:
        MoveTo(now - 1);
        return true;
      case Qt::Key_Right:
        MoveTo(now + 1);
        return true;
      case Qt::Key_PageUp:
        MoveTo(now - kPageRecords);
        return true;
      case Qt::Key_PageDown:
        MoveTo(now + kPageRecords);
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::Wheel && watched->property(kWheelProperty).toBool()) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    wheel_rest_ += wheel->angleDelta().y();
    // Integer division truncates toward zero, so the rest keeps its sign. For example, touch pad
    // deltas of 40, 40 and 40 make one notch with nothing left over, and -150 makes -1 notch with
    // -30 left.
    const int notches = wheel_rest_ / kWheelNotch;
    wheel_rest_ -= notches * kWheelNotch;
    // A turn away from the user, a positive delta, lowers the value and moves to the record
    // before.
    if (notches != 0) MoveTo(browser_.value() - notches);
    // The wheel event is consumed even when it makes no whole notch, so the chart never scrolls on
    // its own.
    return true;
  }
  return false;
}

void CloseOnEscape(QWidget* window) {
  // The shortcut is parented to the window, so it lives exactly as long as the window does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

}  // namespace orvante::window
